#include "station/barcode.h"

#include <zint.h>

#include <algorithm>
#include <memory>

namespace qrv47::station {

namespace {

struct SymbolFree {
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

}  // namespace

Status draw_barcode(PdfCanvas& canvas, BarcodeKind kind, const std::string& text, double x,
                    double y, double width, double height) {
    std::unique_ptr<zint_symbol, SymbolFree> symbol(ZBarcode_Create());
    if (!symbol) return Status::error("the barcode could not be made: out of memory");
    const bool matrix = kind == BarcodeKind::DataMatrix;
    symbol->symbology = matrix ? BARCODE_DATAMATRIX : BARCODE_CODE128;
    symbol->show_hrt = 0;  // the label prints the capcode in its own type
    // Quiet zones a scanner needs: ten modules beside Code 128's bars, one around a matrix.
    symbol->whitespace_width = matrix ? 1 : 10;
    symbol->whitespace_height = matrix ? 1 : 0;
    if (matrix) symbol->option_3 = DM_SQUARE;
    const int encoded =
        ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
    if (encoded >= ZINT_ERROR)
        return Status::error("no barcode for \"" + text + "\": " + symbol->errtxt);
    if (ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector)
        return Status::error("no barcode for \"" + text + "\": " + symbol->errtxt);
    const zint_vector& v = *symbol->vector;
    if (v.width <= 0 || v.height <= 0) return Status::error("no barcode for \"" + text + "\"");
    // A matrix keeps its modules square; Code 128's bars take the box's height.
    double sx = width / v.width, sy = height / v.height;
    if (matrix) sx = sy = std::min(sx, sy);
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)  // the foreground (black)
            canvas.box(x + r->x * sx, y + r->y * sy, r->width * sx, r->height * sy);
    return Status::ok();
}

}  // namespace qrv47::station
