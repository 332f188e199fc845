// Hex text conversions of the registry component.

#include <string>

#include "registry_fixture.h"

namespace qrv47::testing {
namespace {

const std::string kTwoBytes("\x0A\xFF", 2);

// Each byte becomes a blank and two uppercase hex digits, so 0x0A 0xFF gives " 0A FF". The length
// is passed explicitly because the NUL byte would otherwise end a C string.
TEST(RegistryHex, BinToStrPutsABlankBeforeEachByte) {
    EXPECT_EQ(clsRegistryAccess::BinToStr(kTwoBytes), " 0A FF");
    EXPECT_EQ(clsRegistryAccess::BinToStr(std::string("\0\x01", 2)), " 00 01");
    EXPECT_EQ(clsRegistryAccess::BinToStr(""), "");
}

// Blanks are dropped before digits are paired, so " 0 A F F " still reads as 0A FF.
TEST(RegistryHex, StrToBinReadsPairsInAnyCaseWithOrWithoutBlanks) {
    for (const char* text : {"0A FF", "0a ff", "0AFF", " 0 A F F "})
        EXPECT_EQ(clsRegistryAccess::StrToBin(text), kTwoBytes) << text;
    EXPECT_EQ(clsRegistryAccess::StrToBin("00"), std::string(1, '\0'));
    EXPECT_EQ(clsRegistryAccess::StrToBin(""), "");
    EXPECT_EQ(clsRegistryAccess::StrToBin("   "), "");
    // A lone last digit is a byte of its own.
    EXPECT_EQ(clsRegistryAccess::StrToBin("ABC"), std::string("\xAB\x0C", 2));
}

// Blank or empty text is invalid, though StrToBin takes it as no bytes; the 0x prefix and commas
// are refused.
TEST(RegistryHex, IsBinValid) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"0a ff 1b", true}, {"ABC", true}, {"00", true},    {"0G", false},
        {"   ", false},     {"", false},   {"0x1F", false}, {"1F,2E", false},
    };
    for (const auto& c : cases) EXPECT_EQ(clsRegistryAccess::isBinValid(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace qrv47::testing
