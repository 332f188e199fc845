#pragma once
// The pager's own character codes.
//
// The Latin-alphabet pagers show national letters at the code points of ASCII punctuation,
// chosen by the character-set code in bits 0-3 of image byte 0x03A.  The editor keeps prompt
// texts in the PC's single-byte character set (Windows Latin-1) and translates them only
// around a transfer, so table files and the editor always see PC characters.
//
// The Cyrillic pager has no translation: its prompts are typed as on-screen keyboard codes,
// Cyrillic letters that look like Latin ones sharing the Latin codes.

#include <cstdint>
#include <optional>

#include "image/pager_image.h"

namespace qrv47 {

// Image byte whose bits 0-3 hold the character-set code.
inline constexpr int kCharsetCodeAddress = 0x03A;

// Character-set codes that have national letters; any other code is shown as plain ASCII.
inline constexpr std::uint8_t kCharsetSpanish = 5;
inline constexpr std::uint8_t kCharsetFrench = 6;
inline constexpr std::uint8_t kCharsetGerman = 8;

// The character-set code the image currently selects.
std::uint8_t charset_code(const PagerImage& image);

// One byte of text, PC character to pager code under `code`.  A byte without a partner in
// that code's table, and every byte under a code without national letters, is returned as is.
std::uint8_t ToPagerChar(std::uint8_t code, std::uint8_t pc_char);

// One byte of text, pager code back to the PC character.  A pager code whose ASCII character
// the pager cannot show under `code` comes back as the national letter it shows instead.
std::uint8_t FromPagerChar(std::uint8_t code, std::uint8_t pager_char);

// Translate the text bytes of every prompt record (0x100-0x343, then 0x3B0-0x3D7) under the
// image's character-set code.  The attribute and length bytes of the records are numbers,
// not text, and are left alone: translating them would, for example, turn the attribute 0x40
// of a left-aligned German prompt into 0xA7 (seven leading spaces) after a read.
void ToPagerCharset(PagerImage& image);
void FromPagerCharset(PagerImage& image);

// The on-screen Russian keyboard's code for a Unicode character, or nothing when no key
// enters it.  Upper-case Russian letters, the Cyrillic extras on the keyboard, upper-case
// Latin letters, digits, space and the punctuation keys have codes.
std::optional<std::uint8_t> RussianKeyCode(char32_t character);

}  // namespace qrv47
