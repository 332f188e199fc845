/*
 * Converts between byte strings and the spaced hex text used for binary values. hex_text_to_bytes
 * and is_hex_text remove spaces first, and both classify digits with digit_value.
 */
#include "registry/registry_hex.h"

#include <cstdint>

#include "registry/registry_names.h"

namespace qrv47 {

namespace {
// Returns -1 for anything but 0-9, a-f and A-F; callers take that as the end of a pair or as
// invalid text.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only the space character is removed, so tabs or line breaks stay in the text and then fail
// digit_value.
std::string without_blanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != ' ') out += c;
    return out;
}
}  // namespace

std::string hex_text_to_bytes(const std::string& text) {
    const std::string digits = without_blanks(text);
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        int value = 0;
        for (std::size_t j = i; j < i + 2 && j < digits.size(); ++j) {
            const int d = digit_value(digits[j]);
            if (d < 0) break;
            value = value * 16 + d;
        }
        bytes += static_cast<char>(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

std::string bytes_to_hex_text(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        text += ' ';
        // High nibble first, so byte 0xAF gives the digits A then F.
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

bool is_hex_text(const std::string& text) {
    const std::string digits = trim_blanks(without_blanks(text));
    if (digits.empty()) return false;
    for (char c : digits)
        if (digit_value(c) < 0) return false;
    return true;
}

}  // namespace qrv47
