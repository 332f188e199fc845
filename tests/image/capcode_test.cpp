/*
 * Pins the capcode and access code layout: each slot is three big-endian bytes from 0x360 under an
 * enable bit that stores keep, and the access code is one digit per byte.
 */
#include <gtest/gtest.h>

#include "image/capcode.h"

namespace qrv47 {
namespace {

TEST(Capcode, StoresBelowTheEnableBitBigEndian) {
    PagerImage img{};
    img[0x360] = 0x80;  // slot 1 enabled
    // kMaxCapcode is 2097151, 0x1FFFFF, which fills 0x1F 0xFF 0xFF.
    store_capcode(img, 0, kMaxCapcode);
    EXPECT_EQ(img[0x360], 0x80 | 0x1F);
    EXPECT_EQ(img[0x361], 0xFF);
    EXPECT_EQ(img[0x362], 0xFF);
    EXPECT_EQ(read_capcode_value(img, 0), 2097151u);
    EXPECT_TRUE(capcode_enabled(img, 0));

    // Slot 5 starts at 0x360 + 5 * 3 = 0x36F.
    store_capcode(img, 5, 1234564);  // slot 6 stays disabled
    EXPECT_EQ(img[0x36F] & 0x80, 0);
    EXPECT_EQ(read_capcode_value(img, 5), 1234564u);
}

TEST(Capcode, EveryStoredValueDisplaysInSevenDigits) {
    EXPECT_EQ(format_capcode(0), "0000000");
    EXPECT_EQ(format_capcode(12), "0000012");
    EXPECT_EQ(format_capcode(1234567), "1234567");
    PagerImage img{};
    img[0x366] = img[0x367] = img[0x368] = 0xFF;
    // Reading masks only the enable bit, so 0xFF 0xFF 0xFF gives 0x7FFFFF = 8388607.
    EXPECT_EQ(format_capcode(read_capcode_value(img, 2)), "8388607");
    EXPECT_TRUE(capcode_enabled(img, 2));
    for (std::uint32_t v : {0u, 1u, 6u, 7u, 8u, 65535u, 65536u, 2097151u}) {
        store_capcode(img, 1, v);
        EXPECT_EQ(read_capcode_value(img, 1), v);
    }
}

TEST(AccessCode, DigitsRightAlignedAndShownPerByte) {
    PagerImage img{};
    store_access_code(img, "7");
    EXPECT_EQ(img[0x37C], 0);
    EXPECT_EQ(img[0x37F], 7);
    EXPECT_EQ(access_code_text(img), "0007");
    store_access_code(img, "6183");
    EXPECT_EQ(access_code_text(img), "6183");
    // Each byte is printed in decimal and joined: 12, 1, 8, 3 gives "12183".
    img[0x37C] = 12;  // a foreign image: a two-digit byte
    EXPECT_EQ(access_code_text(img), "12183");
}

}  // namespace
}  // namespace qrv47
