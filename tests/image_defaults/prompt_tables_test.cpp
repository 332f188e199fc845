// The prompt and chirp tables of the five languages and the two commands that copy them into
// the image: language selection and "Load Default".

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/default_tables.h"
#include "image/pager_charset.h"

namespace qrv47 {
namespace {

// Enum order. name_of indexes its table by enum value, so both lists must keep the same order.
constexpr Language kAllLanguages[] = {Language::English, Language::Spanish, Language::French,
                                      Language::German, Language::Russian};

const char* name_of(Language l) {
    static const char* const kNames[] = {"English", "Spanish", "French", "German", "Russian"};
    return kNames[static_cast<int>(l)];
}

// One 20-byte record of a language's tables, counted 0-28 for prompts and 29, 30 for chirps.
const std::uint8_t* record_of(const DefaultTables& t, Language l, int index) {
    // Indices 0-28 are prompts (29 × 20 = 580 bytes) and 29-30 are chirps (2 × 20 = 40 bytes). For
    // example, index 30 is offset 20 of the chirp table.
    return index < 29 ? t.prompt_table(l).data() + 20 * index
                      : t.chirp_table(l).data() + 20 * (index - 29);
}

int address_of(int index) {
    // Maps a record index to its image address: record 5 is at 0x100 + 100 = 0x164 and record 30
    // at 0x3B0 + 20 = 0x3C4.
    return index < 29 ? 0x100 + 20 * index : 0x3B0 + 20 * (index - 29);
}

std::string text_of(const std::uint8_t* record) {
    // Byte 0 is the attribute and byte 1 the length. The text starts at byte 2 and runs for that
    // length, so the space filler is left out.
    return std::string(record + 2, record + 2 + record[1]);
}

// The tables are built on first use, so this is where a bad source entry surfaces as an exception.
TEST(DefaultTables, BuildWithoutComplaint) {
    // A character without a code or an over-long text in the compiled-in sources is thrown here.
    EXPECT_NO_THROW(default_tables());
}

TEST(DefaultTables, LanguageCodes) {
    // These are the codes written into the character-set byte; the charset tests OR them with
    // 0x40.
    EXPECT_EQ(language_code(Language::English), 0);
    EXPECT_EQ(language_code(Language::Spanish), 5);
    EXPECT_EQ(language_code(Language::French), 6);
    EXPECT_EQ(language_code(Language::German), 8);
    EXPECT_EQ(language_code(Language::Russian), 3);
}

TEST(DefaultTables, EveryRecordFitsAndIsPaddedWithSpaces) {
    const DefaultTables& t = default_tables();
    for (Language l : kAllLanguages) {
        for (int k = 0; k < 31; ++k) {
            SCOPED_TRACE(std::string(name_of(l)) + " record " + std::to_string(k));
            const std::uint8_t* r = record_of(t, l, k);
            // 18 is the 20-byte record minus its attribute and length bytes. Every text has at
            // least one character, and every position past the length is a space.
            ASSERT_LE(r[1], 18);
            EXPECT_GE(r[1], 1);
            for (int i = r[1]; i < 18; ++i) EXPECT_EQ(r[2 + i], ' ') << "filler at " << i;
        }
    }
}

TEST(DefaultTables, LogoIsMorvanInEveryLanguage) {
    const DefaultTables& t = default_tables();
    for (Language l : kAllLanguages) {
        const std::uint8_t* logo = record_of(t, l, 0);
        EXPECT_EQ(logo[0], 0x05) << name_of(l);
        // The German logo's length counts its two trailing spaces, so its text is 8 bytes, not 6.
        EXPECT_EQ(text_of(logo), l == Language::German ? "MORVAN  " : "MORVAN") << name_of(l);
    }
}

// Records whose attribute, length or national letters are easy to get wrong.
TEST(DefaultTables, LatinRecordsSpotChecks) {
    struct Case {
        Language language;
        int index;
        std::uint8_t attribute;
        std::string text;  // Windows Latin-1 bytes, national letters as octal escapes
    };
    // Only the attribute and the counted text are compared, so padding differences are caught by
    // the filler test instead.
    const Case cases[] = {
        {Language::English, 5, 0x48, "DELETE"},
        {Language::English, 23, 0x04, "START  END"},
        {Language::English, 30, 0x46, "CHIRP OFF"},
        {Language::Spanish, 1, 0x05, "SIN MESAJES"},
        {Language::Spanish, 23, 0x04, "ON      OFF"},
        {Language::Spanish, 30, 0x45, "TIMBRE OFF"},
        {Language::French, 8, 0x43, "Reg.DEFILEMENT"},
        {Language::French, 25, 0x41, "ZONE BOITE LETTRES"},
        {Language::French, 29, 0x42, "AVEC MODE DISCRET"},
        {Language::German, 2, 0x45, "Men\374/zur\374ck"},
        {Language::German, 13, 0x00, "Nur Ton"},
        {Language::German, 20, 0x23, "Wecker stellen"},
        {Language::German, 23, 0x27, "Start    Ende"},
        {Language::German, 25, 0x43, "\326ffentl. Nachr."},
        {Language::German, 27, 0x45, "Vergr\366\337ern"},
        {Language::German, 11, 0x43, "Alarmart w\344hlen"},
    };
    const DefaultTables& t = default_tables();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name_of(c.language)) + " record " + std::to_string(c.index));
        const std::uint8_t* r = record_of(t, c.language, c.index);
        EXPECT_EQ(r[0], c.attribute);
        EXPECT_EQ(text_of(r), c.text);
    }
}

TEST(DefaultTables, RussianAttributesAndLengths) {
    const DefaultTables& t = default_tables();
    for (int k = 0; k < 31; ++k) {
        SCOPED_TRACE("Russian record " + std::to_string(k));
        const std::uint8_t* r = record_of(t, Language::Russian, k);
        // Russian records use 0x43 except records 1, 19, 20, 21 and 23 (0x03) and records 0 and 13
        // (0x05). Every Russian text fills all 18 bytes except record 0 (6 bytes) and record 13
        // (17 bytes).
        std::uint8_t attribute = 0x43;
        if (k == 1 || k == 19 || k == 20 || k == 21 || k == 23) attribute = 0x03;
        if (k == 0 || k == 13) attribute = 0x05;
        const int length = k == 0 ? 6 : k == 13 ? 17 : 18;
        EXPECT_EQ(r[0], attribute);
        EXPECT_EQ(r[1], length);
    }
}

TEST(DefaultTables, RussianTextsAreKeyboardCodes) {
    const DefaultTables& t = default_tables();
    // "УДАЛИТЬ" (DELETE): look-alike letters take the Latin codes, the others their key codes.
    const std::uint8_t* del = record_of(t, Language::Russian, 5);
    // Letters drawn like Latin capitals are stored as those capitals; the rest use their key
    // codes, here between 100 and 116.
    EXPECT_EQ(std::vector<std::uint8_t>(del + 2, del + 9),
              (std::vector<std::uint8_t>{108, 100, 'A', 106, 104, 'T', 116}));
    // "НЕТ СООБЩЕНИЙ" (NO PAGES)
    const std::uint8_t* none = record_of(t, Language::Russian, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(none + 2, none + 15),
              (std::vector<std::uint8_t>{'H', 'E', 'T', ' ', 'C', 'O', 'O', 97, 113, 'E', 'H', 104,
                                         105}));
    // No byte of any Russian text is the code of a missing key (94) or of a lower-case Latin
    // letter outside the keyboard's Cyrillic range.
    for (int k = 0; k < 31; ++k) {
        const std::uint8_t* r = record_of(t, Language::Russian, k);
        // The scan covers all 18 text positions, filler included, of every Russian record.
        for (int i = 2; i < 20; ++i) {
            EXPECT_NE(r[i], 94) << "record " << k;
            EXPECT_LE(r[i], 126) << "record " << k;
        }
    }
}

TEST(RussianKeyCode, FollowsTheOnScreenKeyboard) {
    struct Case {
        char32_t character;
        int code;  // -1: no key
    };
    const Case cases[] = {
        {U'А', 'A'}, {U'Н', 'H'}, {U'Р', 'P'}, {U'С', 'C'}, {U'Х', 'X'},  // drawn like Latin
        {U'Б', 97},  {U'Г', 98},  {U'Ё', 101}, {U'П', 107}, {U'Я', 119}, {U'Њ', 0},   {U'Љ', 92},
        {U'Ћ', 95},  {U'Џ', 125}, {U'N', 'N'}, {U' ', ' '}, {U'?', '?'}, {U'~', '~'}, {U'@', '@'},
        {U'б', -1},  {U'а', -1},  {U'a', -1},  {U'^', -1},  {U'\\', -1}, {U'_', -1},  {U'é', -1},
    };
    for (const Case& c : cases) {
        // Unlike russian_key_for, which maps lower-case letters to the same key, this accepts only
        // capitals. Lower-case Cyrillic and lower-case Latin return nothing, while Latin capitals
        // and the listed punctuation pass through as themselves.
        const auto code = RussianKeyCode(c.character);
        if (c.code < 0) {
            EXPECT_FALSE(code.has_value()) << "U+" << std::hex << unsigned(c.character);
        } else {
            EXPECT_EQ(code, std::optional<std::uint8_t>(c.code))
                << "U+" << std::hex << unsigned(c.character);
        }
    }
}

// The image is not const here: each test changes its own freshly assembled copy.
class PromptCommands : public ::testing::Test {
  protected:
    const DefaultTables& tables = default_tables();
    PagerImage image = assemble_default_image(tables);
};

TEST_F(PromptCommands, CopyLanguageReplacesBothPromptAreasOnly) {
    const PagerImage before = image;
    copy_language(image, tables, Language::German);
    const auto& prompts = tables.prompt_table(Language::German);
    const auto& chirps = tables.chirp_table(Language::German);
    // Every address is checked. The two prompt areas must equal the German tables, and every other
    // byte must be unchanged.
    for (int a = 0; a < 1024; ++a) {
        if (a >= 0x100 && a < 0x344) {
            ASSERT_EQ(image[a], prompts[a - 0x100]) << std::hex << a;
        } else if (a >= 0x3B0 && a < 0x3D8) {
            ASSERT_EQ(image[a], chirps[a - 0x3B0]) << std::hex << a;
        } else {
            ASSERT_EQ(image[a], before[a]) << std::hex << a;
        }
    }
}

TEST_F(PromptCommands, RestoreChirpOffUnderFrench) {
    const PagerImage before = image;
    // 0x3C4 is record 30, the second chirp. Only its 20 bytes take the French record (attribute
    // 0x42, length 17); the rest of the image stays as it was.
    ASSERT_TRUE(restore_prompt(image, tables, Language::French, 0x3C4));
    EXPECT_EQ(image[0x3C4], 0x42);
    EXPECT_EQ(image[0x3C5], 17);
    EXPECT_EQ(std::string(image.begin() + 0x3C6, image.begin() + 0x3C6 + 17), "SANS MODE DISCRET");
    for (int a = 0; a < 1024; ++a) {
        if (a >= 0x3C4 && a < 0x3D8) continue;
        ASSERT_EQ(image[a], before[a]) << std::hex << a;
    }
}

TEST_F(PromptCommands, RestoreTakesEachRecordFromItsOwnTable) {
    for (Language l : kAllLanguages) {
        for (int k = 0; k < 31; ++k) {
            // A zeroed scratch image shows that the whole 20-byte record is written, not only its
            // text.
            PagerImage scratch{};
            const int a = address_of(k);
            ASSERT_TRUE(restore_prompt(scratch, tables, l, a)) << std::hex << a;
            EXPECT_EQ(
                std::vector<std::uint8_t>(scratch.begin() + a, scratch.begin() + a + 20),
                std::vector<std::uint8_t>(record_of(tables, l, k), record_of(tables, l, k) + 20))
                << name_of(l) << " record " << k;
        }
    }
}

TEST_F(PromptCommands, RestoreRefusesAddressesThatAreNotRecordStarts) {
    const PagerImage before = image;
    // Refused addresses include negatives, addresses before the prompt area, mid-record offsets
    // (0x101, 0x113), 0x344 just past the prompts, addresses between the areas and around the
    // chirps, 0x3D8 just past the last chirp, 0x400 past the image, and the largest int.
    for (int a : {-20, 0, 0x0EC, 0x101, 0x113, 0x343, 0x344, 0x39C, 0x3AF, 0x3B1, 0x3C3, 0x3D8,
                  0x3FF, 0x400, 0x7FFFFFFF}) {
        EXPECT_FALSE(restore_prompt(image, tables, Language::English, a)) << std::hex << a;
        // A refusal must leave every byte of the image unchanged.
        ASSERT_EQ(image, before) << std::hex << a;
    }
}

}  // namespace
}  // namespace qrv47
