/*
 * Maps the Russian keyboard's codes to the characters shown and read for them, and maps typed
 * characters back to codes. russian_key_glyph is the base mapping: ASCII for most codes, Cyrillic
 * for codes 0, 92, 95 and 97-125. russian_key_reading and russian_key_for add the eleven
 * look-alike capitals on top of it.
 */
#include "image/russian_keys.h"

namespace qrv47 {

namespace {

// Codes 97-125: Cyrillic letters that have no Latin look-alike.
constexpr char32_t kCyrillic[] = {
    U'Б', U'Г', U'Ѓ', U'Д', U'Ё', U'Ж', U'З', U'И', U'Й', U'Л', U'П', U'У', U'Ф', U'Ц', U'Ч',
    U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я', U'Ђ', U'Є', U'Ї', U'Ќ', U'Ў', U'Џ',
};
// This holds the table at exactly one letter for each code from 97 to 125, so kCyrillic[code - 97]
// stays in range.
static_assert(sizeof kCyrillic / sizeof kCyrillic[0] == 125 - 97 + 1);

// Cyrillic capitals the keyboard enters through the Latin capital of the same look.
struct LookAlike {
    char32_t cyrillic;
    std::uint8_t code;
};
constexpr LookAlike kLookAlikes[] = {
    {U'А', 'A'}, {U'В', 'B'}, {U'Е', 'E'}, {U'К', 'K'}, {U'М', 'M'}, {U'Н', 'H'},
    {U'О', 'O'}, {U'Р', 'P'}, {U'С', 'C'}, {U'Т', 'T'}, {U'Х', 'X'},
};

// Capital of a Latin or Cyrillic small letter; other characters as they are.
char32_t capital(char32_t c) {
    if (c >= U'a' && c <= U'z') return c - U'a' + U'A';
    if (c >= U'а' && c <= U'я') return c - U'а' + U'А';
    // This covers U+0450-U+045F, which sit 0x50 above their capitals at U+0400-U+040F.
    if (c >= U'ѐ' && c <= U'џ') return c - U'ѐ' + U'Ѐ';
    return c;
}

}  // namespace

std::optional<char32_t> russian_key_reading(std::uint8_t code) {
    // Example: code 72 ('H') reads as Н, while its glyph stays Latin H.
    for (const LookAlike& l : kLookAlikes)
        if (l.code == code) return l.cyrillic;
    return russian_key_glyph(code);
}

std::optional<std::uint8_t> russian_key_for(char32_t typed) {
    // Capitalising first lets 'н' reach 'Н' and then 72. A Latin 'h' becomes 'H', matches no
    // look-alike, and is found by the glyph scan at 72.
    const char32_t c = capital(typed);
    for (const LookAlike& l : kLookAlikes)
        if (l.cyrillic == c) return l.code;
    // The scan returns the lowest code whose glyph matches.
    for (int code = 0; code < 256; ++code) {
        const auto glyph = russian_key_glyph(static_cast<std::uint8_t>(code));
        if (glyph && *glyph == c) return static_cast<std::uint8_t>(code);
    }
    return std::nullopt;
}

bool is_russian_key(std::uint8_t code) {
    return code == 0 || (code >= 32 && code <= 126 && code != 94);
}

std::optional<char32_t> russian_key_glyph(std::uint8_t code) {
    if (!is_russian_key(code)) return std::nullopt;
    // These three codes show Cyrillic letters instead of their ASCII characters.
    switch (code) {
        case 0:
            return U'Њ';
        case 92:
            return U'Љ';
        case 95:
            return U'Ћ';
        default:
            break;
    }
    if (code >= 97 && code <= 125) return kCyrillic[code - 97];
    return static_cast<char32_t>(code);
}

const std::array<std::vector<std::uint8_t>, 6>& russian_keyboard_rows() {
    // The six rows hold 16, 16, 16, 16, 16 and 15 codes, 95 in all.
    static const std::array<std::vector<std::uint8_t>, 6> rows{{
        {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 63},
        {48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 126},
        {65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79, 80},
        {81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 95, 64, 92, 96, 91, 93},
        {97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112},
        {113, 114, 115, 116, 117, 118, 119, 32, 0, 120, 121, 122, 123, 124, 125},
    }};
    return rows;
}

}  // namespace qrv47
