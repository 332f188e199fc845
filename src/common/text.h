#pragma once
// Small text helpers shared by the layers that read what people type or write in files.

#include <string>

namespace qrv47 {

// `s` without the spaces and tabs at either end.
inline std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace qrv47
