// The Russian keyboard's codes as text: how a screen reader hears a row of cells, and which
// key a typed character stands for.
#include <gtest/gtest.h>

#include "image/russian_keys.h"

namespace qrv47 {
namespace {

struct Case {
    char32_t typed;
    int code;  // -1: no key enters it
};

TEST(RussianKeys, TypedCharactersFindTheKeyThatEntersThem) {
    const Case cases[] = {
        {U'Н', 'H'}, {U'н', 'H'}, {U'Е', 'E'}, {U'т', 'T'},  // look-alike capitals
        {U'Б', 97},  {U'б', 97},  {U'Я', 119}, {U'ё', 101},  // letters with keys of their own
        {U'Џ', 125}, {U'њ', 0},   {U'Љ', 92},  {U'Ћ', 95},   // the keys showing Serbian letters
        {U'h', 'H'}, {U'Q', 'Q'}, {U'7', '7'}, {U' ', 32},   // Latin layouts, digits, space
        {U'~', 126}, {U'^', -1},  {U'\\', -1}, {U'é', -1},   // no key
    };
    for (const Case& c : cases) {
        const auto code = russian_key_for(c.typed);
        if (c.code < 0) {
            EXPECT_FALSE(code) << std::uint32_t(c.typed);
        } else {
            ASSERT_TRUE(code) << std::uint32_t(c.typed);
            EXPECT_EQ(*code, c.code) << std::uint32_t(c.typed);
        }
    }
}

TEST(RussianKeys, EveryKeyReadsAsALetterThatTypesItAgain) {
    int keys = 0;
    for (int code = 0; code < 256; ++code) {
        const auto reading = russian_key_reading(static_cast<std::uint8_t>(code));
        ASSERT_EQ(bool(reading), is_russian_key(static_cast<std::uint8_t>(code))) << code;
        if (!reading) continue;
        ++keys;
        const auto back = russian_key_for(*reading);
        ASSERT_TRUE(back) << code;
        EXPECT_EQ(*back, code);
    }
    EXPECT_EQ(keys, 95);
    // "НЕТ СООБЩЕНИЙ" as the pager stores it: Latin capitals where the letters look alike.
    const std::uint8_t stored[] = {'H', 'E', 'T', ' ', 'C', 'O', 'O', 97, 113, 'E', 'H', 104, 105};
    std::u32string heard;
    for (std::uint8_t c : stored) heard += *russian_key_reading(c);
    EXPECT_EQ(heard, U"НЕТ СООБЩЕНИЙ");
}

}  // namespace
}  // namespace qrv47
