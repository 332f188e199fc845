#pragma once
// The six capcode slots and the four-digit access code.

#include <cstdint>
#include <string>

#include "image/pager_image.h"

namespace qrv47 {

inline constexpr int kCapcodeSlots = 6;
inline constexpr std::uint32_t kMaxCapcode = 2097151;  // 21 bits
// Lowest capcode accepted when typed.  The refusal message names the range "0000007 to
// 2097151", so 7 is accepted; anything already stored (0 upwards) still displays and is
// carried through loads, saves and reads unchanged.
inline constexpr std::uint32_t kMinEnteredCapcode = 7;

// Slot 0..5: the 23 bits below the enable bit, big-endian.
std::uint32_t read_capcode_value(const PagerImage& image, int slot);
// Seven characters, zero-padded ("0000012", "1234567", "8388607").
std::string format_capcode(std::uint32_t value);
// Stores the number; the enable bit (bit 7 of the first byte) is kept.
void store_capcode(PagerImage& image, int slot, std::uint32_t value);
bool capcode_enabled(const PagerImage& image, int slot);
int capcode_address(int slot);

// Each of the four bytes written in decimal, joined ("6183"; a byte of 12 gives "12183").
std::string access_code_text(const PagerImage& image);
// Stores up to four decimal digits right-aligned, missing leading digits as 0.
void store_access_code(PagerImage& image, const std::string& digits);

}  // namespace qrv47
