#include "station/label_sizes.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>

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

namespace {

// "50x30" or "50.8x25.4": a roll's label in millimetres, width by height as it is read.
std::optional<LabelSize> custom_size(const std::string& name) {
    const std::size_t x = name.find('x');
    if (x == std::string::npos || x == 0 || x + 1 == name.size()) return std::nullopt;
    const auto millimetres = [](const std::string& text) -> std::optional<double> {
        if (text.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
        if (std::count(text.begin(), text.end(), '.') > 1 || text.front() == '.' ||
            text.back() == '.')
            return std::nullopt;
        return std::strtod(text.c_str(), nullptr);
    };
    const std::optional<double> w = millimetres(name.substr(0, x)),
                                h = millimetres(name.substr(x + 1));
    // Room for the capcode's Code 128 under lines of text, on a label a printer takes.
    if (!w || !h || *w < kMinCustomWidthMm || *h < kMinCustomHeightMm || *w > kMaxCustomMm ||
        *h > kMaxCustomMm)
        return std::nullopt;
    return LabelSize{nullptr, *w, *h, BarcodeKind::Code128};
}

}  // namespace

const LabelSize* find_label_size(const std::string& name) {
    for (const LabelSize& s : label_sizes())
        if (name == s.name) return &s;
    const std::optional<LabelSize> custom = custom_size(name);
    if (!custom) return nullptr;
    // Kept for the program's life, one per name, so the pointer stays good as a named size's.
    static std::mutex guard;
    static std::deque<std::pair<std::string, LabelSize>> made;
    std::lock_guard<std::mutex> lock(guard);
    for (auto& [n, size] : made)
        if (n == name) return &size;
    made.emplace_back(name, *custom);
    made.back().second.name = made.back().first.c_str();
    return &made.back().second;
}

std::string label_size_names() {
    std::string names;
    for (const LabelSize& s : label_sizes())
        names += (names.empty() ? "" : ", ") + std::string(s.name);
    return names + " or WIDTHxHEIGHT in millimetres (from " +
           std::to_string(int(kMinCustomWidthMm)) + "x" + std::to_string(int(kMinCustomHeightMm)) +
           " to " + std::to_string(int(kMaxCustomMm)) + "x" + std::to_string(int(kMaxCustomMm)) +
           ")";
}

}  // namespace qrv47::station
