/*
 * Reads and writes the six capcode slots and the access code. Each slot is three bytes from 0x360,
 * with bit 7 of the first byte as its enable bit. The access code is four bytes holding one nibble
 * each.
 */
#include "image/capcode.h"

#include "image/addresses.h"

namespace qrv47 {

int capcode_address(int slot) { return addr::kCapcodes + addr::kCapcodeSlotSize * slot; }

std::uint32_t read_capcode_value(const PagerImage& image, int slot) {
    const int a = capcode_address(slot);
    // Bit 7 is masked off, so bytes 80 04 D2 read as 1234.
    return (std::uint32_t{image[a] & 0x7Fu} << 16) | (std::uint32_t{image[a + 1]} << 8) |
           image[a + 2];
}

std::string format_capcode(std::uint32_t value) {
    std::string s = std::to_string(value);
    if (s.size() < 7) s.insert(0, 7 - s.size(), '0');
    return s;
}

void store_capcode(PagerImage& image, int slot, std::uint32_t value) {
    const int a = capcode_address(slot);
    // Bits of value above bit 22 are dropped.
    image[a] = static_cast<std::uint8_t>((image[a] & 0x80u) | ((value >> 16) & 0x7Fu));
    image[a + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    image[a + 2] = static_cast<std::uint8_t>(value & 0xFF);
}

bool capcode_enabled(const PagerImage& image, int slot) {
    return (image[capcode_address(slot)] & 0x80u) != 0;
}

std::string access_code_text(const PagerImage& image) {
    std::string s;
    for (int i = 0; i < addr::kAccessCodeDigits; ++i) s += std::to_string(image[addr::kAccessCode + i]);
    return s;
}

void store_access_code(PagerImage& image, const std::string& digits) {
    // Each decimal digit is one 4-bit group of the number read as hexadecimal.
    unsigned h = 0;
    // "61" becomes 0x61, stored as bytes 0, 0, 6, 1; only the last four digits survive a longer
    // string.
    for (char c : digits) h = (h << 4) | static_cast<unsigned>(c - '0');
    for (int i = 0; i < addr::kAccessCodeDigits; ++i)
        image[addr::kAccessCode + i] = static_cast<std::uint8_t>((h >> (12 - 4 * i)) & 0xF);
}

}  // namespace qrv47
