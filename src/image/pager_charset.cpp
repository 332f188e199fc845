#include "image/pager_charset.h"

#include <array>
#include <cstddef>

namespace qrv47 {

namespace {

struct CharPair {
    std::uint8_t pager;
    std::uint8_t pc;
};

// Within one table both columns are free of repeats, so each direction is a plain look-up and
// To followed by From gives back every PC character that has a partner.
constexpr std::array<CharPair, 10> kSpanish{{
    {35, 161},   // ¡
    {91, 199},   // Ç
    {92, 209},   // Ñ
    {93, 186},   // º
    {94, 170},   // ª
    {96, 191},   // ¿
    {123, 231},  // ç
    {124, 241},  // ñ
    {125, 220},  // Ü
    {126, 252},  // ü
}};

constexpr std::array<CharPair, 9> kFrench{{
    {35, 163},   // £
    {64, 224},   // à
    {91, 176},   // °
    {92, 231},   // ç
    {93, 167},   // §
    {123, 233},  // é
    {124, 249},  // ù
    {125, 232},  // è
    {126, 175},  // ¯
}};

constexpr std::array<CharPair, 8> kGerman{{
    {64, 167},   // §
    {91, 196},   // Ä
    {92, 214},   // Ö
    {93, 220},   // Ü
    {123, 228},  // ä
    {124, 246},  // ö
    {125, 252},  // ü
    {126, 223},  // ß
}};

struct PairTable {
    const CharPair* pairs = nullptr;
    std::size_t size = 0;
};

PairTable table_for(std::uint8_t code) {
    switch (code) {
        case kCharsetSpanish:
            return {kSpanish.data(), kSpanish.size()};
        case kCharsetFrench:
            return {kFrench.data(), kFrench.size()};
        case kCharsetGerman:
            return {kGerman.data(), kGerman.size()};
        default:
            return {};
    }
}

// The two prompt areas: 29 records from 0x100, 2 records from 0x3B0.
struct PromptArea {
    int first_record;
    int records;
};
constexpr std::array<PromptArea, 2> kPromptAreas{{{0x100, 29}, {0x3B0, 2}}};
constexpr int kRecordSize = 20;
constexpr int kTextOffset = 2;  // after the attribute and length bytes

template <typename MapByte>
void translate_prompt_texts(PagerImage& image, MapByte map_byte) {
    const std::uint8_t code = charset_code(image);
    if (table_for(code).size == 0) return;
    for (const PromptArea& area : kPromptAreas) {
        for (int r = 0; r < area.records; ++r) {
            const int record = area.first_record + r * kRecordSize;
            for (int a = record + kTextOffset; a < record + kRecordSize; ++a)
                image[a] = map_byte(code, image[a]);
        }
    }
}

}  // namespace

std::uint8_t charset_code(const PagerImage& image) {
    return read_field(image, kCharsetCodeAddress, 0, 4);
}

std::uint8_t ToPagerChar(std::uint8_t code, std::uint8_t pc_char) {
    const PairTable table = table_for(code);
    for (std::size_t i = 0; i < table.size; ++i)
        if (table.pairs[i].pc == pc_char) return table.pairs[i].pager;
    return pc_char;
}

std::uint8_t FromPagerChar(std::uint8_t code, std::uint8_t pager_char) {
    const PairTable table = table_for(code);
    for (std::size_t i = 0; i < table.size; ++i)
        if (table.pairs[i].pager == pager_char) return table.pairs[i].pc;
    return pager_char;
}

void ToPagerCharset(PagerImage& image) {
    translate_prompt_texts(image, ToPagerChar);
}

void FromPagerCharset(PagerImage& image) {
    translate_prompt_texts(image, FromPagerChar);
}

std::optional<std::uint8_t> RussianKeyCode(char32_t c) {
    // ASCII keys that show their own glyph.  92, 94, 95 and 97-125 are Cyrillic glyphs or
    // have no key, so their ASCII characters cannot be typed.
    if ((c >= 32 && c <= 91) || c == 93 || c == 96 || c == 126) return static_cast<std::uint8_t>(c);

    // Russian capitals U+0410..U+042F.  Letters drawn like Latin ones share the Latin code.
    static constexpr std::array<std::uint8_t, 32> kRussian{{
        'A', 97,  'B', 98,  100, 'E', 102, 103,  // А Б В Г Д Е Ж З
        104, 105, 'K', 106, 'M', 'H', 'O', 107,  // И Й К Л М Н О П
        'P', 'C', 'T', 108, 109, 'X', 110, 111,  // Р С Т У Ф Х Ц Ч
        112, 113, 114, 115, 116, 117, 118, 119,  // Ш Щ Ъ Ы Ь Э Ю Я
    }};
    if (c >= 0x0410 && c <= 0x042F) return kRussian[c - 0x0410];

    switch (c) {
        case U'Ё':
            return 101;
        case U'Ѓ':
            return 99;
        case U'Ђ':
            return 120;
        case U'Є':
            return 121;
        case U'Ї':
            return 122;
        case U'Ќ':
            return 123;
        case U'Ў':
            return 124;
        case U'Џ':
            return 125;
        case U'Љ':
            return 92;
        case U'Њ':
            return 0;
        case U'Ћ':
            return 95;
        default:
            return std::nullopt;
    }
}

}  // namespace qrv47
