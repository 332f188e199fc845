#pragma once
// Design geometry: every control's rectangle and font size in twips (1/1440 inch, 15 twips a
// pixel), one table per page, so a change of layout is a change of data.  Proportional
// resizing scales from these start-up values.

#include <cmath>
#include <vector>

namespace qrv47::ui {

inline constexpr int kTwips = 15;  // twips per pixel at the design resolution
// The client area the window was designed at: 634 x 450 pixels.
inline constexpr int kClientWidthTwips = 9510;
inline constexpr int kClientHeightTwips = 6750;

struct DesignItem {
    enum class Kind {
        Frame,   // a titled group box holding others
        Panel,   // a plain container
        Label,   // a fixed caption
        Header,  // a fixed caption centred over a column
        Bound,   // a control the page creates and binds to the view-model
    };
    const char* name;    // the control's objectName
    const char* parent;  // objectName of the container it stands in
    Kind kind;
    const char* caption;           // fixed captions; a panel's name for screen readers
    int left, top, width, height;  // twips, relative to the container
    int font;                      // twips (20 a point); 0: the container's font
};

using DesignTable = std::vector<DesignItem>;

inline int to_pixels(int twips) {
    return static_cast<int>(std::lround(twips / double(kTwips)));
}

// ---- Proportional resizing ----------------------------------------------------------------

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    friend bool operator==(const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
    }
};

// What was captured of a control at start-up.
struct Reference {
    Rect rect;
    double font_points = 0;  // 0: the control has no font of its own
};

struct Factors {
    double x = 1, y = 1;
};

// Current client size over the reference client size.
Factors resize_factors(int reference_width, int reference_height, int width, int height);

// Where a control goes: left and width by the horizontal factor, top and height by the
// vertical one, except that a drop-down list keeps the height its font gives it
// (`keep_height`, the caller supplies it).
Rect scaled_rect(const Reference& ref, Factors f, bool is_list, int list_height);
// The smaller factor times the reference size.
double scaled_font(const Reference& ref, Factors f);

}  // namespace qrv47::ui
