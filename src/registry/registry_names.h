#pragma once
// Letter-case rules shared by the key store and the registry component.  Names compare
// without regard to ASCII letter case; other bytes of the 8-bit text compare as they are.

#include <string>

namespace qrv47 {

std::string fold_case(const std::string& text);
std::string upper_case(const std::string& text);
bool equal_ignoring_case(const std::string& a, const std::string& b);
// Removes leading and trailing blanks (spaces only, as the component's texts are one line).
std::string trim_blanks(const std::string& text);

}  // namespace qrv47
