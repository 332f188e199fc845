#pragma once
// A capcode's barcode on a label: the symbol is made by libzint (Code 128 or DataMatrix) and
// its bars or modules are drawn on the PDF as filled rectangles, sharp at any printer's
// resolution.

#include <string>

#include "common/status.h"
#include "station/label_sizes.h"
#include "station/pdf_canvas.h"

namespace qrv47::station {

// Draws the symbol for `text` inside the box at x, y (its top left corner), `width` x
// `height` points, quiet zones included; DataMatrix stays square.  An error when libzint
// refuses the text.
Status draw_barcode(PdfCanvas& canvas, BarcodeKind kind, const std::string& text, double x,
                    double y, double width, double height);

}  // namespace qrv47::station
