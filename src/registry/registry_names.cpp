/*
 * Provides ASCII-only case folding and space trimming, used to compare and tidy key and value
 * names.
 */
#include "registry/registry_names.h"

namespace qrv47 {

namespace {
// Bytes outside A-Z and a-z, including those of 0x80 and above, pass through unchanged, so results
// do not depend on the locale.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
}  // namespace

std::string fold_case(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = lower(c);
    return out;
}

std::string upper_case(const std::string& text) {
    std::string out = text;
    for (char& c : out) c = upper(c);
    return out;
}

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// An empty or all-blank text gives an empty string; "  ab " gives "ab".
std::string trim_blanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

}  // namespace qrv47
