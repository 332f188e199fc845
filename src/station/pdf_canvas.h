#pragma once
// The few drawing steps the printed forms need (the delivery sheet, pager labels), over
// cairo's PDF surface and pango's text: pages of a given size, text kept inside its box, rules
// and shaded bands.  The document is made in memory and saved whole, as every file of the
// program is: a print cut short leaves no half-written PDF.

#include <memory>
#include <string>
#include <string_view>

#include "common/status.h"

namespace qrv47::station {

// Points per millimetre (a PDF measures in 1/72 inch).
inline constexpr double kPointsPerMm = 72.0 / 25.4;

struct TextStyle {
    enum class Align { Left, Right, Centre };
    double size = 9;  // points
    bool bold = false;
    double grey = 0;  // 0 black .. 1 white
    Align align = Align::Left;
};

class PdfCanvas {
public:
    // The first page's size in points; `title` goes into the document's properties.
    PdfCanvas(double width, double height, const std::string& title);
    ~PdfCanvas();
    PdfCanvas(const PdfCanvas&) = delete;
    PdfCanvas& operator=(const PdfCanvas&) = delete;

    // One line of text whose box starts at x, y (its top) and is `width` wide.  Any bytes may
    // come in: controls and bytes that are not UTF-8 are shown as U+FFFD; text too long for
    // the box ends in an ellipsis and never reaches the next column.
    void text(double x, double y, double width, std::string_view text, const TextStyle& style);
    // The height of one line of text in `style`.
    double line_height(const TextStyle& style);
    // Text that may take up to `max_lines` lines of a box `width` x `height` at y (its top):
    // it wraps between words (inside a word only when a word alone is too wide), and when it
    // still does not fit its size comes down in steps to `min_size`; below that the last line
    // ends in an ellipsis.  Returns the height it took.
    double wrapped_text(double x, double y, double width, double height, std::string_view text,
                        const TextStyle& style, int max_lines, double min_size);
    // A filled black rectangle (the bars and modules of a barcode).
    void box(double x, double y, double width, double height);
    void rule(double x1, double y1, double x2, double y2, double thickness, double grey = 0);
    void band(double x, double y, double width, double height, double grey);
    void next_page();
    // The document's bytes; an error when cairo could not make it.
    Status finish(std::string& pdf);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Whether `path` may take a PDF: a missing file or an ordinary one that is not a table (a
// FIFO would hang the program, a device swallow the pages, a table be ruined).
Status check_pdf_path(const std::string& path);
// Checks `path` again and saves `pdf` there through a temporary renamed over it.
Status save_pdf(const std::string& path, const std::string& pdf);

}  // namespace qrv47::station
