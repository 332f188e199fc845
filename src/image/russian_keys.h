#pragma once
// The on-screen Russian keyboard's 95 keys: the code each enters and the character its glyph
// shows.  The Cyrillic pager shows these glyphs for the codes, so the prompt grid and the
// keyboard draw the same character for a code.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace qrv47 {

// Codes 0, 32-93 and 95-126 have keys; code 94 and every other byte do not.
bool is_russian_key(std::uint8_t code);

// The character a key's glyph shows (U+0020 for the space key), or nothing for a code without
// a key (a damaged or foreign image may still hold one).
std::optional<char32_t> russian_key_glyph(std::uint8_t code);

// The letter a code stands for in Russian text: the Latin capitals the keyboard borrows for
// the Cyrillic letters they look like (A for А, H for Н, P for Р ...) read as those Cyrillic
// letters; every other key reads as its glyph.  Nothing for a code without a key.
std::optional<char32_t> russian_key_reading(std::uint8_t code);

// The key that enters a typed character, as an operator with a Cyrillic (or Latin) keyboard
// layout means it: letters of either case, Cyrillic letters through the Latin capitals that
// stand for them.  Nothing for a character no key enters.
std::optional<std::uint8_t> russian_key_for(char32_t typed);

// The keyboard's six rows, left to right, as key codes.
const std::array<std::vector<std::uint8_t>, 6>& russian_keyboard_rows();

}  // namespace qrv47
