/*
 * Validates and parses numbers typed by the operator, and trims spaces. parse_numeric() checks the
 * whole trimmed text against a decimal grammar before strtod converts it, so strtod never sees a
 * form the grammar refused.
 */
#include "editor/numeric_text.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace qrv47::editor {

// Only spaces are trimmed, not tabs. All-space or empty text gives an empty string.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

std::optional<double> parse_numeric(const std::string& text) {
    const std::string t = trim(text);
    std::size_t i = 0;
    auto digit = [&](std::size_t k) { return k < t.size() && std::isdigit(static_cast<unsigned char>(t[k])); };
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // Digits on both sides of the point count together. So "5." and ".5" pass, while "." and "-"
    // are refused.
    std::size_t mantissa_digits = 0;
    while (digit(i)) ++i, ++mantissa_digits;
    if (i < t.size() && t[i] == '.') {
        ++i;
        while (digit(i)) ++i, ++mantissa_digits;
    }
    if (mantissa_digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        // An exponent needs at least one digit: "1e" and "1e+" are refused.
        if (!digit(i)) return std::nullopt;
        while (digit(i)) ++i;
    }
    // Any text left over, such as "12abc" or "1 2", is refused.
    if (i != t.size()) return std::nullopt;
    const double v = std::strtod(t.c_str(), nullptr);
    // A value that passes the grammar but overflows, such as "1e999", becomes infinite and is
    // refused.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

bool is_plain_digits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace qrv47::editor
