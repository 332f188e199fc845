/*
 * Exercises frequency programming for each band. choose_spacing picks the channel spacing an entry
 * allows. SetFreqPLL then writes an R word at 0x398, an N word at 0x39B and a band marker at
 * 0x3F8. The reading helpers turn the stored words, digits and marker back into text and a band.
 * stored_frequency must return exactly the entry.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "image/frequency.h"

namespace qrv47 {
namespace {

// Formats three bytes from address a as spaced two-digit hex.
std::string bytes3(const PagerImage& img, int a) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X %02X %02X", img[a], img[a + 1], img[a + 2]);
    return buf;
}

// The worked examples: band, entry, spacing in effect -> R and N words and the marker.
TEST(SetFreqPLL, WorkedExamplesByteForByte) {
    struct Case {
        int band;
        double entry;
        double spacing_khz;
        const char* r;
        const char* n;
        int marker;
    };
    const Case cases[] = {
        {0, 1530000, 12.5, "00 10 01", "00 52 40", 0xFF},
        {0, 1530100, 10.0, "00 14 01", "00 66 D2", 0xFF},
        {2, 4620000, 12.5, "00 18 01", "01 13 60", 0xFF},
        {3, 9310125, 12.5, "00 28 01", "02 38 82", 0xFF},
        {1, 1530000, 12.5, "01 A3 11", "14 90 00", 0xAA},
        {1, 1530025, 2.5, "08 2F 11", "66 D0 80", 0xAA},
    };
    for (const Case& c : cases) {
        PagerImage img{};
        // The spacing in effect is passed, but bands 0 to 2 choose their own; each expected
        // spacing is the one that comes back.
        const auto spacing = choose_spacing(c.band, c.entry, c.spacing_khz);
        ASSERT_TRUE(spacing) << c.entry;
        EXPECT_DOUBLE_EQ(*spacing, c.spacing_khz) << c.entry;
        SetFreqPLL(img, c.band, c.entry, *spacing, bands()[c.band].multiplier);
        EXPECT_EQ(bytes3(img, 0x398), c.r) << c.entry;
        EXPECT_EQ(bytes3(img, 0x39B), c.n) << c.entry;
        // Bands 0, 2 and 3 write marker 0xFF and band 1 writes 0xAA.
        EXPECT_EQ(img[0x3F8], c.marker) << c.entry;
        EXPECT_EQ(stored_frequency(img), static_cast<std::uint64_t>(c.entry));
    }
}

TEST(ChooseSpacing, FirstCandidateOfTheBandThatDivides) {
    struct Case {
        int band;
        double entry;
        double in_effect;
        double expected;  // 0: refused
    };
    // Traced: 1530050 divides by 50 but not by 125 or 100, so 5 kHz is chosen. 1530062.5 divides
    // only by 62.5. In band 3, 9310125 divides by 125 but not by 100.
    const Case cases[] = {
        {0, 1530000, 0, 12.5},     // 10 and 5 also divide; 12.5 comes first
        {0, 1530050, 0, 5.0},
        {1, 1530050, 0, 2.5},      // no 5 kHz in the GP band
        {0, 1530010, 0, 0},
        {1, 1530010, 0, 0},
        {0, 1530025, 0, 2.5},
        {0, 1530062.5, 0, 6.25},   // 6.25 kHz channels need the fraction
        {3, 9310125, 12.5, 12.5},  // band 3 keeps the spacing in effect
        {3, 9310125, 10.0, 0},     // 909.6125 MHz is no multiple of 10 kHz
    };
    for (const Case& c : cases) {
        const auto s = choose_spacing(c.band, c.entry, c.in_effect);
        // A refused entry gives an empty result rather than a spacing of 0.
        if (c.expected == 0)
            EXPECT_FALSE(s) << c.band << " " << c.entry;
        else
            EXPECT_EQ(s.value_or(-1), c.expected) << c.band << " " << c.entry;
    }
}

TEST(Frequency, RangesAndTheirMessage) {
    EXPECT_EQ(band_range(0).lo, 1300000u);
    EXPECT_EQ(band_range(0).hi, 1800000u);
    EXPECT_EQ(band_range(1).hi, 1800000u);
    EXPECT_EQ(band_range(2).lo, 4000000u);
    EXPECT_EQ(band_range(2).hi, 4990000u);
    EXPECT_EQ(band_range(3).lo, 9290000u);
    EXPECT_EQ(band_range(3).hi, 9320000u);
    EXPECT_EQ(range_error_message(0), "Frequency setting error(1300000 < = Frequency < =1800000 )");
    EXPECT_EQ(range_error_message(3), "Frequency setting error(9290000 < = Frequency < =9320000 )");
}

TEST(Frequency, SpacingCodesAndDisplay) {
    EXPECT_EQ(spacing_code(12.5), 3);
    EXPECT_EQ(spacing_code(2.5), 6);
    EXPECT_FALSE(spacing_code(20.0));
    EXPECT_FALSE(decode_spacing(6));
    EXPECT_FALSE(decode_spacing(200));
    EXPECT_EQ(decode_spacing(5).value_or(0), 25.0);
    // Trailing zeros are dropped and "KHz" is appended.
    EXPECT_EQ(format_spacing(12.5), "12.5KHz");
    EXPECT_EQ(format_spacing(5), "5KHz");
    EXPECT_EQ(format_spacing(6.25), "6.25KHz");
    EXPECT_EQ(format_spacing(10), "10KHz");
    EXPECT_EQ(format_spacing(2.5), "2.5KHz");
}

TEST(Frequency, DisplayOfStoredWords) {
    PagerImage img{};
    img[0x398] = 0x00, img[0x399] = 0x10, img[0x39A] = 0x01;
    // The three bytes are shown as one hex number without leading zeros, so 00 10 01 gives "1001"
    // and all zeros give "0".
    EXPECT_EQ(hex_word(img, 0x398), "1001");
    EXPECT_EQ(hex_word(img, 0x39B), "0");
    const std::uint8_t digits[] = {0, 0, 5, 3, 0, 0, 0};
    for (int i = 0; i < 7; ++i) img[0x390 + i] = digits[i];
    // Digits stored one per byte from 0x390 are joined with leading zeros dropped: 0,0,5,3,0,0,0
    // gives "53000".
    EXPECT_EQ(stored_frequency_text(img), "53000");
}

TEST(Frequency, RoundingIsToEven) {
    // A tie goes to the even neighbour, so 2.5 goes down and 3.5 goes up.
    EXPECT_EQ(round_half_even(2.5), 2.0);
    EXPECT_EQ(round_half_even(3.5), 4.0);
    EXPECT_EQ(round_half_even(1530000.5), 1530000.0);
}

TEST(Frequency, BandOfALoadedImage) {
    PagerImage img{};
    // Marker 0xAA with first digit 4 gives band 1.
    img[0x3F8] = 0xAA;
    img[0x390] = 4;
    EXPECT_EQ(band_of_image(img), 1);
    // Under marker 0xFF the first stored digit selects the band: 4 gives band 2, 9 gives band 3, 1
    // gives band 0, and 7 gives no band.
    img[0x3F8] = 0xFF;
    EXPECT_EQ(band_of_image(img), 2);
    img[0x390] = 9;
    EXPECT_EQ(band_of_image(img), 3);
    img[0x390] = 1;
    EXPECT_EQ(band_of_image(img), 0);
    img[0x390] = 7;
    EXPECT_FALSE(band_of_image(img));
}

}  // namespace
}  // namespace qrv47
