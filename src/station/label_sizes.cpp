#include "station/label_sizes.h"

namespace qrv47::station {

const std::vector<LabelSize>& label_sizes() {
    // 29x90 is a narrow address label: it is printed along its length, 90 mm wide and 29 mm
    // high on the page, and its 29 mm leave no room for a Code 128 beside the text.
    // An A4 sheet of 3 x 8 is 70 x 37.125 mm labels edge to edge.
    static const std::vector<LabelSize> sizes{
        {"62x29", 62, 29, BarcodeKind::Code128},
        {"62x100", 62, 100, BarcodeKind::Code128},
        {"29x90", 90, 29, BarcodeKind::DataMatrix},
        {"a4-3x8", 70, 37.125, BarcodeKind::Code128, 3, 8, 0, 0},
    };
    return sizes;
}

const LabelSize* find_label_size(const std::string& name) {
    for (const LabelSize& s : label_sizes())
        if (name == s.name) return &s;
    return nullptr;
}

std::string label_size_names() {
    std::string names;
    for (const LabelSize& s : label_sizes())
        names += (names.empty() ? "" : ", ") + std::string(s.name);
    return names;
}

}  // namespace qrv47::station
