// Text between UTF-8 and the PC's single-byte character set of the prompts.
#include <gtest/gtest.h>

#include "image/pc_text.h"

namespace qrv47 {
namespace {

// Every single byte must map to UTF-8 and back to itself, so no byte may lack a character and no
// two bytes may share one.
TEST(PcText, EveryByteSurvivesTheRoundTrip) {
    for (int b = 0; b < 256; ++b) {
        const std::string pc(1, static_cast<char>(b));
        const PcText back = utf8_to_pc(pc_to_utf8(pc));
        ASSERT_TRUE(back.ok()) << b << ": " << back.error;
        EXPECT_EQ(back.bytes, pc) << b;
    }
}

// Each pair is checked in both directions. A multi-byte UTF-8 sequence becomes one byte, such as
// three bytes for the euro sign giving 0x80, and empty text stays empty.
TEST(PcText, CharactersOfTheSet) {
    const std::pair<const char*, const char*> cases[] = {
        {"Men\xC3\xBC", "Men\xFC"},  // ü
        {"\xE2\x82\xAC", "\x80"},    // €
        {"\xE2\x80\x9C"
         "a"
         "\xE2\x80\x9D",
         "\x93"
         "a"
         "\x94"},                          // “a”
        {"\xC5\xB8", "\x9F"},              // Ÿ
        {"\xC2\xA0\xC3\xBF", "\xA0\xFF"},  // no-break space, ÿ
        {"", ""},
    };
    for (const auto& [utf8, pc] : cases) {
        SCOPED_TRACE(utf8);
        const PcText t = utf8_to_pc(utf8);
        ASSERT_TRUE(t.ok()) << t.error;
        EXPECT_EQ(t.bytes, pc);
        EXPECT_EQ(pc_to_utf8(pc), utf8);
    }
}

// Each error only has to contain the given fragment. Characters outside the set are named with
// their code point, and malformed input with a 1-based byte position: in "Gr\xFC..." the bad byte
// is the third. On failure no partial bytes are returned.
TEST(PcText, RefusedNamingTheCharacterOrTheBadByte) {
    const std::pair<const char*, const char*> cases[] = {
        {"AB\xD0\x96", "\"\xD0\x96\" (U+0416) is not a character"},  // Ж
        {"\xF0\x9F\x98\x80", "(U+1F600)"},                           // an emoji
        {"\xC5\x81", "(U+0141)"},                                    // Ł: Latin, not in the set
        {"Gr\xFC\xDF"
         "e",
         "not valid UTF-8 (byte 3)"},             // already single-byte
        {"\xC3", "not valid UTF-8 (byte 1)"},     // cut short
        {"\xC0\xAF", "not valid UTF-8"},          // overlong
        {"\xED\xA0\x80", "not valid UTF-8"},      // a surrogate
        {"\xF4\x90\x80\x80", "not valid UTF-8"},  // past U+10FFFF
    };
    for (const auto& [utf8, why] : cases) {
        SCOPED_TRACE(why);
        const PcText t = utf8_to_pc(utf8);
        EXPECT_FALSE(t.ok());
        EXPECT_NE(t.error.find(why), std::string::npos) << t.error;
        EXPECT_TRUE(t.bytes.empty());
    }
}

TEST(PcText, RussianKeyboardCodes) {
    int keys = 0;
    // The loop also covers -1 and 256 so that out-of-range codes are counted. Exactly 95 codes are
    // keys, with gaps such as 1, 94 and 127.
    for (int code = -1; code <= 256; ++code) keys += is_russian_key_code(code);
    EXPECT_EQ(keys, 95);
    for (int code : {0, 32, 93, 95, 126}) EXPECT_TRUE(is_russian_key_code(code)) << code;
    for (int code : {1, 31, 94, 127, 255}) EXPECT_FALSE(is_russian_key_code(code)) << code;
}

}  // namespace
}  // namespace qrv47
