#pragma once
// The label stock a station prints pagers' labels on, by name (the `label-size` setting): a
// roll of one label a page for a label printer, or an A4 sheet of 3 x 8 labels for an office
// printer.  The barcode each takes: Code 128 where the label has room for its bars, a square
// DataMatrix on a narrow one.

#include <string>
#include <vector>

namespace qrv47::station {

enum class BarcodeKind { Code128, DataMatrix };

struct LabelSize {
    const char* name;  // as the setting names it: "62x29"
    double width_mm;   // one label as it is read
    double height_mm;
    BarcodeKind barcode;
    // An A4 sheet of labels: columns x rows on each page, with the sheet's margins; 0 for a
    // roll, where each label is a page.
    int columns = 0;
    int rows = 0;
    double left_mm = 0;
    double top_mm = 0;
};

// The named sizes, the default first.
const std::vector<LabelSize>& label_sizes();
// A roll's label of another size, "WIDTHxHEIGHT" in millimetres, within these bounds (its
// barcode a Code 128 under the text).
inline constexpr double kMinCustomWidthMm = 60;
inline constexpr double kMinCustomHeightMm = 29;
inline constexpr double kMaxCustomMm = 300;
// The size of that name, or of that "50x30"; nullptr when there is none.
const LabelSize* find_label_size(const std::string& name);
// "62x29, 62x100, 29x90, a4-3x8 or WIDTHxHEIGHT ...": for help and messages.
std::string label_size_names();

}  // namespace qrv47::station
