#pragma once
// Hex text, the form binary registry data takes in the component's interface: two
// upper-case digits a byte, bytes separated by one blank ("0A FF 00").  Input may have
// blanks anywhere and digits in either case.

#include <string>

namespace qrv47 {

// Bytes of the hex text, a byte string (one char per byte).  Digits are taken two at a time
// from the left; a lone last digit becomes a byte of its own ("ABC" gives 0xAB 0x0C).  A
// pair that is not hex reads as far as its digits go ("1Z" gives 0x01, "ZZ" 0x00), so check
// with is_hex_text first where that matters.
std::string hex_text_to_bytes(const std::string& text);
// " 0A FF": each byte as two upper-case digits after one blank, so the result starts with a
// blank; an empty byte string gives an empty text.
std::string bytes_to_hex_text(const std::string& bytes);
// True for a non-empty text of hex digits and blanks (an odd digit count is accepted).
bool is_hex_text(const std::string& text);

}  // namespace qrv47
