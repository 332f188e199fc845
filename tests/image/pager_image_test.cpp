/*
 * Checks the 1024-byte PagerImage and its bit-field accessors. read_field takes width bits
 * starting at a bit number. write_field replaces only those bits and returns a Status. When the
 * field or value does not fit, that Status is false, carries a message, and the image is left
 * untouched.
 */
#include <gtest/gtest.h>

#include "image/pager_image.h"

namespace qrv47 {
namespace {

TEST(PagerImage, HasOneByteForEveryAddress) {
    // The bound is the last valid address, one less than the size.
    EXPECT_EQ(kImageUpperBound, 1023);
    EXPECT_EQ(PagerImage{}.size(), 1024u);
}

TEST(ReadField, WholeByteAndNibbles) {
    PagerImage img{};
    img[0x10] = 0xA5;
    EXPECT_EQ(read_field(img, 0x10, 0, 8), 0xA5);
    // 0xA5 is 1010 0101. Bit 4 with width 4 is the high nibble, 0xA. Bit 7 alone is 1 and bit 1
    // alone is 0.
    EXPECT_EQ(read_field(img, 0x10, 4, 4), 0xA);
    EXPECT_EQ(read_field(img, 0x10, 0, 4), 0x5);
    EXPECT_EQ(read_field(img, 0x10, 7, 1), 1);
    EXPECT_EQ(read_field(img, 0x10, 1, 1), 0);
}

TEST(WriteField, ReplacesOnlyItsBits) {
    PagerImage img{};
    img[0x375] = 0xFF;
    // Arguments are address, bit, value, width. Writing 3 into the two bits at bit 4 gives 3 << 4
    // = 0x30. Writing 1 over it gives 0x10, so the old bits are cleared, not ORed into.
    ASSERT_TRUE(write_field(img, 0x375, 4, 3, 2));
    EXPECT_EQ(img[0x375], 0xFF);
    img[0x375] = 0x00;
    ASSERT_TRUE(write_field(img, 0x375, 4, 3, 2));
    EXPECT_EQ(img[0x375], 0x30);
    ASSERT_TRUE(write_field(img, 0x375, 4, 1, 2));
    EXPECT_EQ(img[0x375], 0x10);
}

TEST(WriteField, RefusesWhatDoesNotFitAndLeavesTheImage) {
    struct Case {
        int address, bit, width;
        std::uint8_t value;
    };
    const Case refused[] = {
        {0x375, 4, 2, 4},    // value wider than the field
        {0x375, 7, 2, 1},    // field crosses the byte
        {0x375, 0, 9, 1},    // wider than a byte
        {0x375, 0, 0, 0},    // no width
        {1024, 0, 1, 1},     // outside the image
        {-1, 0, 1, 1},
    };
    for (const Case& c : refused) {
        PagerImage img{};
        // A non-zero fill makes any partial write visible in the comparison below.
        img.fill(0x5A);
        const PagerImage before = img;
        const Status s = write_field(img, c.address, c.bit, c.value, c.width);
        EXPECT_FALSE(s) << c.address << "," << c.bit << "," << c.width << " value " << int(c.value);
        EXPECT_FALSE(s.message().empty());
        EXPECT_EQ(img, before);
    }
}

}  // namespace
}  // namespace qrv47
