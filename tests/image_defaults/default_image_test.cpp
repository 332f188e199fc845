// The default image assembled from the compiled-in blocks: the bytes that give the documented
// defaults, read back the way the editor decodes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image/default_tables.h"

namespace qrv47 {
namespace {

// Returns the bytes as a vector so gtest prints mismatches byte by byte. address + count must stay
// within 1024.
std::vector<std::uint8_t> bytes_at(const PagerImage& image, int address, int count) {
    return {image.begin() + address, image.begin() + address + count};
}

// Same slice as a string, for texts stored as single bytes.
std::string text_at(const PagerImage& image, int address, int count) {
    return {image.begin() + address, image.begin() + address + count};
}

// Each test builds a fresh fixture, so the image is assembled again for every test.
class DefaultImage : public ::testing::Test {
  protected:
    // tables is declared before image because members are initialised in declaration order and
    // assembling the image reads tables.
    const DefaultTables& tables = default_tables();
    const PagerImage image = assemble_default_image(tables);
};

TEST_F(DefaultImage, IsOneKilobyte) {
    EXPECT_EQ(image.size(), 1024u);
}

// Layout: the 256-byte system block at 0x000, the English prompts at 0x100 (29 records of 20
// bytes, up to 0x344), and the 188-byte tail block from 0x344 to the end. The 40 chirp bytes at
// 0x3B0 fall inside the tail, so both checks passing means the tail block already holds the
// English chirps.
TEST_F(DefaultImage, BlocksLandAtTheirAddresses) {
    EXPECT_EQ(bytes_at(image, 0x000, 256),
              std::vector<std::uint8_t>(tables.system_block.begin(), tables.system_block.end()));
    EXPECT_EQ(bytes_at(image, 0x344, 188),
              std::vector<std::uint8_t>(tables.tail_block.begin(), tables.tail_block.end()));
    const auto& english = tables.prompt_table(Language::English);
    EXPECT_EQ(bytes_at(image, 0x100, 580),
              std::vector<std::uint8_t>(english.begin(), english.end()));
    const auto& chirps = tables.chirp_table(Language::English);
    EXPECT_EQ(bytes_at(image, 0x3B0, 40), std::vector<std::uint8_t>(chirps.begin(), chirps.end()));
}

// A chirp record is an attribute byte, a length byte (8 for "CHIRP ON", 9 for "CHIRP OFF"), then
// 18 text bytes padded with spaces. The next record starts 20 bytes later, at 0x3C4.
TEST_F(DefaultImage, EnglishChirpRecordsSitInTheTailBlock) {
    EXPECT_EQ(bytes_at(image, 0x3B0, 2), (std::vector<std::uint8_t>{0x46, 8}));
    EXPECT_EQ(text_at(image, 0x3B2, 18), "CHIRP ON          ");
    EXPECT_EQ(bytes_at(image, 0x3C4, 2), (std::vector<std::uint8_t>{0x46, 9}));
    EXPECT_EQ(text_at(image, 0x3C6, 18), "CHIRP OFF         ");
}

// The six capcodes are 3-byte entries from 0x360. Bit 7 of the first byte is the enable flag and
// the other 23 bits are the number, high byte first. For example 1234567 is 0x12D687, stored
// enabled as 0x92 0xD6 0x87.
TEST_F(DefaultImage, CapcodesAreTheDocumentedOnes) {
    struct Capcode {
        std::uint32_t number;
        bool enabled;
    };
    const Capcode expected[6] = {{1234567, true},  {1234560, false}, {1234561, false},
                                 {1234562, false}, {1234563, false}, {1234564, false}};
    for (int i = 0; i < 6; ++i) {
        const int a = 0x360 + 3 * i;
        const std::uint32_t number = (std::uint32_t(image[a] & 0x7F) << 16) |
                                     (std::uint32_t(image[a + 1]) << 8) | image[a + 2];
        EXPECT_EQ(number, expected[i].number) << "capcode " << i + 1;
        EXPECT_EQ((image[a] & 0x80) != 0, expected[i].enabled) << "capcode " << i + 1;
    }
    EXPECT_EQ(bytes_at(image, 0x37C, 4), (std::vector<std::uint8_t>{6, 1, 8, 3}));  // access code
}

TEST_F(DefaultImage, RadioDefaultsAre153MHzAt1200Bps) {
    // The frequency is stored as seven single decimal digits, one per byte.
    EXPECT_EQ(bytes_at(image, 0x390, 7), (std::vector<std::uint8_t>{1, 5, 3, 0, 0, 0, 0}));
    EXPECT_EQ(image[0x397], 3);  // 12.5 kHz
    EXPECT_EQ(bytes_at(image, 0x398, 3), (std::vector<std::uint8_t>{0x00, 0x10, 0x01}));  // R
    EXPECT_EQ(bytes_at(image, 0x39B, 3), (std::vector<std::uint8_t>{0x00, 0x52, 0x40}));  // N
    // The bit-rate setting is the 2-bit field at bit 4 of 0x375, read with the same accessor the
    // editor uses.
    EXPECT_EQ(read_field(image, 0x375, 4, 2), 3);  // "1200 bps"
    EXPECT_EQ(image[0x372], 2);
    EXPECT_EQ(image[0x373], 17);
    EXPECT_EQ(read_field(image, 0x374, 7, 1), 0);  // "Normal"
    EXPECT_EQ(image[0x3F8], 0xFF);                 // not the RoHS synthesiser
}

TEST_F(DefaultImage, FunctionBitsAndMessageTypes) {
    // Capcode 1's enable nibble is at 0x0ED and its priority is the high nibble of 0x38F, matching
    // group 3's addresses in the function-bit tests. The other groups' enable bytes at 0x38C-0x38E
    // hold 0x0F, with a zero priority nibble.
    EXPECT_EQ(read_field(image, 0x0ED, 0, 4), 0x0F);  // capcode 1: all functions on
    EXPECT_EQ(bytes_at(image, 0x38C, 3), (std::vector<std::uint8_t>{0x0F, 0x0F, 0x0F}));
    EXPECT_EQ(read_field(image, 0x38F, 4, 4), 0);  // no priority alerts
    // Display "Alpha" (2) in every nibble of capcodes 1-6.
    for (int a : {0x02F, 0x030, 0x031, 0x032, 0x033, 0x034, 0x035, 0x0EE, 0x0EF})
        EXPECT_EQ(image[a], 0x22) << std::hex << a;
    // Capcode 1's type bytes are at 0x35C, group 3's type address. The other groups' type bytes
    // follow at 0x3A0.
    EXPECT_EQ(bytes_at(image, 0x35C, 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));  // Personal
    EXPECT_EQ(bytes_at(image, 0x3A0, 14),
              (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3, 4, 5}));
}

TEST_F(DefaultImage, SettingsDefaults) {
    // Most settings are bit fields inside shared bytes, so they are read as fields rather than
    // whole bytes.
    EXPECT_EQ(image[0x0E9], 4);                    // screen contrast
    EXPECT_EQ(image[0x0F7], 1);                    // "Tone 1"
    EXPECT_EQ(read_field(image, 0x03E, 0, 4), 0);  // English prompts
    EXPECT_EQ(read_field(image, 0x03A, 0, 4), 0);  // English character set
    EXPECT_EQ(read_field(image, 0x039, 0, 2), 1);  // "12 sec"
    EXPECT_EQ(read_field(image, 0x03C, 6, 2), 1);  // "2 minutes"
    EXPECT_EQ(read_field(image, 0x03C, 3, 1), 0);  // sequential lockout off
    EXPECT_EQ(read_field(image, 0x03D, 3, 1), 0);  // out-of-service reminder off
}

// Raw rows are compared byte for byte, so any change to the compiled-in blocks shows up here even
// where no decoded setting covers it.
TEST_F(DefaultImage, RawRowsOfBothBlocks) {
    EXPECT_EQ(bytes_at(image, 0x000, 16),
              (std::vector<std::uint8_t>{0x55, 0xAA, 0xAA, 0x55, 0x00, 0x01, 0x42, 0x04, 0x00, 0x00,
                                         0x30, 0x01, 0x00, 0x08, 0x19, 0x0A}));
    EXPECT_EQ(bytes_at(image, 0x0B0, 16),
              (std::vector<std::uint8_t>{0x80, 0x13, 0x56, 0x87, 0x81, 0x13, 0x56, 0x80, 0x82, 0x00,
                                         0x80, 0x01, 0x83, 0x00, 0x80, 0x01}));
    EXPECT_EQ(bytes_at(image, 0x0E0, 16),
              (std::vector<std::uint8_t>{0x13, 0x0D, 0x0F, 0x11, 0x13, 0x15, 0x17, 0x19, 0x1B, 0x04,
                                         0xA3, 0x20, 0xFF, 0x0F, 0x22, 0x22}));
    EXPECT_EQ(bytes_at(image, 0x0F0, 9),
              (std::vector<std::uint8_t>{0x00, 0x2A, 0x92, 0xED, 0x00, 0x2A, 0x92, 0x01, 0xFF}));
    EXPECT_EQ(bytes_at(image, 0x344, 12), std::vector<std::uint8_t>(12, 0x00));
    EXPECT_EQ(bytes_at(image, 0x350, 16),
              (std::vector<std::uint8_t>{0x18, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF,
                                         0x20, 0xF0, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(bytes_at(image, 0x380, 16),
              (std::vector<std::uint8_t>{0x77, 0x77, 0x81, 0x8B, 0x64, 0x70, 0x03, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0x0F, 0x0F, 0x0F, 0x00}));
    EXPECT_EQ(bytes_at(image, 0x3D8, 8), std::vector<std::uint8_t>(8, 0xFF));
    EXPECT_EQ(bytes_at(image, 0x3F8, 8), std::vector<std::uint8_t>(8, 0xFF));
}

// Fixed-width texts with no length bytes; the single bytes around them are checked separately.
TEST_F(DefaultImage, KeywordIdentityAndStatusTexts) {
    EXPECT_EQ(text_at(image, 0x0F9, 7), "QRVPROG");
    EXPECT_EQ(image[0x3E0], 0x01);
    EXPECT_EQ(text_at(image, 0x3E1, 14), "QRV47V1.0V5.00");
    EXPECT_EQ(image[0x3EF], 0xFF);
    EXPECT_EQ(text_at(image, 0x3F0, 8), "FACTRYOK");
}

}  // namespace
}  // namespace qrv47
