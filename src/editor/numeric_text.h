#pragma once
// Reading numbers typed by the operator.

#include <optional>
#include <string>

namespace qrv47::editor {

// What a box that takes numbers says to text that is not one.
inline constexpr const char* kNotDecimal = "Please insert a decimal numeric!";

// A decimal number as typed: optional surrounding spaces, an optional sign, digits with an
// optional decimal point, and an optional exponent.  nullopt for anything else (including a
// value too large to be finite).
std::optional<double> parse_numeric(const std::string& text);

// Only the digits 0-9, at least one.
bool is_plain_digits(const std::string& text);

std::string trim(const std::string& text);

}  // namespace qrv47::editor
