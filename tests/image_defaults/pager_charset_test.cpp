// National letters of the Latin-alphabet pagers: the per-byte tables and the translation of
// the prompt areas around a transfer.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "image/default_tables.h"
#include "image/pager_charset.h"

namespace qrv47 {
namespace {

struct Pair {
    std::uint8_t code;
    std::uint8_t pager;
    std::uint8_t pc;
};

// The national letters, by character-set code: pager code and Windows Latin-1 character.
constexpr Pair kPairs[] = {
    {5, 35, 161},  {5, 91, 199},  {5, 92, 209},  {5, 93, 186},  {5, 94, 170},  {5, 96, 191},
    {5, 123, 231}, {5, 124, 241}, {5, 125, 220}, {5, 126, 252}, {6, 35, 163},  {6, 64, 224},
    {6, 91, 176},  {6, 92, 231},  {6, 93, 167},  {6, 123, 233}, {6, 124, 249}, {6, 125, 232},
    {6, 126, 175}, {8, 64, 167},  {8, 91, 196},  {8, 92, 214},  {8, 93, 220},  {8, 123, 228},
    {8, 124, 246}, {8, 125, 252}, {8, 126, 223},
};

bool is_text_byte(int a) {
    if (a >= 0x100 && a < 0x344) return (a - 0x100) % 20 >= 2;
    if (a >= 0x3B0 && a < 0x3D8) return (a - 0x3B0) % 20 >= 2;
    return false;
}

// Every byte value, cycled through the whole image, so every prompt text position and every
// byte outside the texts sees all kinds of characters.
PagerImage every_value_image(std::uint8_t code) {
    PagerImage image;
    for (int a = 0; a < 1024; ++a) image[a] = static_cast<std::uint8_t>(a * 7 + 3);
    image[kCharsetCodeAddress] = static_cast<std::uint8_t>(0x40 | code);
    return image;
}

TEST(PagerChar, NationalLettersBothWays) {
    for (const Pair& p : kPairs) {
        SCOPED_TRACE("code " + std::to_string(p.code) + " pager " + std::to_string(p.pager));
        EXPECT_EQ(ToPagerChar(p.code, p.pc), p.pager);
        EXPECT_EQ(FromPagerChar(p.code, p.pager), p.pc);
    }
}

TEST(PagerChar, PlainCharactersPassUnchanged) {
    for (std::uint8_t code : {5, 6, 8}) {
        for (int b : {0, int(' '), int('A'), int('z'), int('?'), 0xC9 /* É */}) {
            EXPECT_EQ(ToPagerChar(code, b), b) << int(code) << " " << b;
            EXPECT_EQ(FromPagerChar(code, b), b) << int(code) << " " << b;
        }
    }
    // 167 § is a German and a French letter, at different pager codes.
    EXPECT_EQ(ToPagerChar(8, 167), 64);
    EXPECT_EQ(ToPagerChar(6, 167), 93);
}

TEST(PagerChar, PagerCodeTypedAsPcCharacterComesBackAsTheNationalLetter) {
    // The Spanish pager cannot show '[': it shows Ç there.
    EXPECT_EQ(ToPagerChar(5, '['), '[');
    EXPECT_EQ(FromPagerChar(5, '['), 199);
    EXPECT_EQ(FromPagerChar(6, 126), 175);
}

TEST(PagerCharset, CodesWithoutNationalLettersLeaveTheImageAlone) {
    for (std::uint8_t code : {0, 3, 7, 15}) {
        const PagerImage original = every_value_image(code);
        PagerImage image = original;
        ToPagerCharset(image);
        EXPECT_EQ(image, original) << "To, code " << int(code);
        FromPagerCharset(image);
        EXPECT_EQ(image, original) << "From, code " << int(code);
    }
}

TEST(PagerCharset, TranslatesPromptTextsOnly) {
    for (std::uint8_t code : {5, 6, 8}) {
        SCOPED_TRACE("code " + std::to_string(code));
        const PagerImage original = every_value_image(code);
        PagerImage to = original;
        ToPagerCharset(to);
        PagerImage from = original;
        FromPagerCharset(from);
        for (int a = 0; a < 1024; ++a) {
            if (is_text_byte(a)) {
                ASSERT_EQ(to[a], ToPagerChar(code, original[a])) << std::hex << a;
                ASSERT_EQ(from[a], FromPagerChar(code, original[a])) << std::hex << a;
            } else {
                ASSERT_EQ(to[a], original[a]) << std::hex << a;
                ASSERT_EQ(from[a], original[a]) << std::hex << a;
            }
        }
    }
}

TEST(PagerCharset, RoundTripRestoresEveryNationalLetter) {
    for (std::uint8_t code : {5, 6, 8}) {
        SCOPED_TRACE("code " + std::to_string(code));
        std::set<std::uint8_t> letters;
        for (const Pair& p : kPairs)
            if (p.code == code) letters.insert(p.pc);
        const PagerImage original = every_value_image(code);
        PagerImage image = original;
        ToPagerCharset(image);
        FromPagerCharset(image);
        int restored = 0;
        for (int a = 0; a < 1024; ++a) {
            if (letters.count(original[a]) != 0) {
                EXPECT_EQ(image[a], original[a]) << std::hex << a;
                ++restored;
            }
        }
        EXPECT_GT(restored, 0);  // the fill pattern did put letters into the texts
    }
}

TEST(PagerCharset, AttributeAndLengthBytesAreNotText) {
    // A left-aligned prompt keeps the attribute's upper bits: 0x40 is '@', which the German
    // and French pagers use for a letter.
    for (std::uint8_t code : {6, 8}) {
        PagerImage image = assemble_default_image(default_tables());
        image[kCharsetCodeAddress] = static_cast<std::uint8_t>(0x40 | code);
        image[0x128] = 0x40;
        image[0x3C4] = 0x40;
        image[0x12A] = '@';
        FromPagerCharset(image);
        EXPECT_EQ(image[0x128], 0x40);
        EXPECT_EQ(image[0x3C4], 0x40);
        EXPECT_EQ(image[0x12A], code == 8 ? 167 : 224);
    }
}

TEST(PagerCharset, GermanDefaultsSurviveATransfer) {
    const DefaultTables& tables = default_tables();
    PagerImage image = assemble_default_image(tables);
    copy_language(image, tables, Language::German);
    image[kCharsetCodeAddress] = static_cast<std::uint8_t>(0x40 | language_code(Language::German));
    const PagerImage original = image;

    ToPagerCharset(image);
    // "Menü/zurück" as the pager shows it.
    EXPECT_EQ(std::string(image.begin() + 0x12A, image.begin() + 0x12A + 11), "Men}/zur}ck");
    EXPECT_EQ(std::string(image.begin() + 0x31E, image.begin() + 0x31E + 10), "Vergr|~ern");

    FromPagerCharset(image);
    EXPECT_EQ(image, original);
}

}  // namespace
}  // namespace qrv47
