/*
 * Turns the sizes captured at start-up into present ones, using the ratio of the current client
 * size to the reference size.
 */
#include "ui/layout/design.h"

#include <algorithm>

namespace qrv47::ui {

Factors resize_factors(int reference_width, int reference_height, int width, int height) {
    Factors f;
    // A reference side of zero leaves its factor at 1, so nothing divides by zero.
    if (reference_width > 0) f.x = double(width) / reference_width;
    if (reference_height > 0) f.y = double(height) / reference_height;
    return f;
}

Rect scaled_rect(const Reference& ref, Factors f, bool is_list, int list_height) {
    auto scale = [](double factor, int value) {
        return static_cast<int>(std::lround(factor * value));
    };
    Rect r;
    r.left = scale(f.x, ref.rect.left);
    r.top = scale(f.y, ref.rect.top);
    r.width = scale(f.x, ref.rect.width);
    r.height = is_list ? list_height : scale(f.y, ref.rect.height);
    return r;
}

double scaled_font(const Reference& ref, Factors f) {
    // The smaller factor keeps text inside a box stretched one way only: with factors 2 and 1.5, 8
    // points become 12.
    return std::min(f.x, f.y) * ref.font_points;
}

}  // namespace qrv47::ui
