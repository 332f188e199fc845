/*
 * Drives the frequency box and band selector of an EditorTest editor, then checks what lands in
 * the pager image and on the labels. Each entry goes through select_band, then enter or typed
 * keys. The result is read back from image bytes, the spacing and PLL labels, the warnings in op,
 * and the focus. An accepted entry leaves op.shown empty and drops focus. A refused one leaves the
 * image untouched, raises FrequencyErrorFlag and keeps focus on the box until a key or an empty
 * exit clears it.
 */
#include <array>

#include "editor_fixture.h"

namespace qrv47::editor::testing {
namespace {

const std::string kRangeBand0 = "Frequency setting error(1300000 < = Frequency < =1800000 )";

TEST_F(EditorTest, AcceptedFrequencyStoresDigitsSpacingAndWords) {
    struct Case {
        int band;
        const char* entry;
        int spacing_code;
        const char* label;
        const char* r;
        const char* n;
        // Expected byte 0x3F8: 0xFF for bands 0 and 2, and 0xAA for band 1.
        int marker;
    };
    const Case cases[] = {
        {0, "1800000", 3, "12.5KHz", "1001", "6320", 0xFF},
        {0, "1530100", 2, "10KHz", "1401", "66D2", 0xFF},
        {0, "1530050", 0, "5KHz", "2801", "CDA2", 0xFF},
        {0, "1530025", 6, "2.5KHz", "5001", "19B42", 0xFF},
        {1, "1530050", 6, "2.5KHz", "82F11", "66D100", 0xAA},
        {2, "4620000", 3, "12.5KHz", "1801", "11360", 0xFF},
    };
    for (const Case& c : cases) {
        ed->select_band(c.band);
        // Cleared after select_band so that only messages raised by the entry itself are counted.
        op.clear();
        enter(TextRef::freq(), c.entry);
        EXPECT_TRUE(op.shown.empty()) << c.entry << ": " << op.last_text();
        // Code and label move together: 3 with 12.5KHz, 2 with 10KHz, 0 with 5KHz and 6 with
        // 2.5KHz.
        EXPECT_EQ(ed->image[0x397], c.spacing_code) << c.entry;
        EXPECT_EQ(ed->lblCHANNEL[0].text, c.label) << c.entry;
        EXPECT_EQ(ed->lblCHANNEL[1].text, c.label) << c.entry;
        EXPECT_EQ(ed->lblPLLR.text, c.r) << c.entry;
        EXPECT_EQ(ed->lblPLLN.text, c.n) << c.entry;
        EXPECT_EQ(ed->image[0x3F8], c.marker) << c.entry;
        EXPECT_EQ(ed->txtFreq.text, c.entry);
        EXPECT_FALSE(ed->focused());
    }
}

// The documented worked examples, entered as an operator does: band chosen, text typed.
TEST_F(EditorTest, WorkedExamplesThroughTheWindow) {
    struct Case {
        int band;
        const char* entry;
        std::array<std::uint8_t, 7> bytes;  // R word, N word, marker
    };
    const Case cases[] = {
        {0, "1530000", {0x00, 0x10, 0x01, 0x00, 0x52, 0x40, 0xFF}},
        {0, "1530100", {0x00, 0x14, 0x01, 0x00, 0x66, 0xD2, 0xFF}},
        {2, "4620000", {0x00, 0x18, 0x01, 0x01, 0x13, 0x60, 0xFF}},
        {3, "9310125", {0x00, 0x28, 0x01, 0x02, 0x38, 0x82, 0xFF}},
        {1, "1530000", {0x01, 0xA3, 0x11, 0x14, 0x90, 0x00, 0xAA}},
        {1, "1530025", {0x08, 0x2F, 0x11, 0x66, 0xD0, 0x80, 0xAA}},
    };
    for (const Case& c : cases) {
        // Each case starts from restart(), whereas the first table runs every entry on one editor.
        restart();
        ed->select_band(c.band);
        enter(TextRef::freq(), c.entry);
        EXPECT_TRUE(op.shown.empty()) << c.entry << ": " << op.last_text();
        // Bytes 0x398 to 0x39D hold the R word then the N word, three bytes each, high byte first.
        // For example, 1530100 gives 00 14 01 and 00 66 D2, which are the 1401 and 66D2 labels of
        // the first table.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(ed->image[0x398 + i], c.bytes[i]) << c.entry << " byte " << i;
        EXPECT_EQ(ed->image[0x3F8], c.bytes[6]) << c.entry;
        // Digits are stored one per byte from 0x390, so 1530100 becomes 1,5,3,0,1,0,0.
        for (int i = 0; i < 7; ++i) EXPECT_EQ(ed->image[0x390 + i], c.entry[i] - '0') << c.entry;
    }
}

TEST_F(EditorTest, RefusedFrequencyKeepsTheImageAndTheFocus) {
    struct Case {
        int band;
        const char* entry;
        std::string message;
    };
    // The twenty-digit entry must be refused with the range message rather than overflow into an
    // accepted value.
    const Case cases[] = {
        {0, "1800001", kRangeBand0},
        {0, "1299999", kRangeBand0},
        {0, "1530010", "Channel Spacing Error!"},
        {1, "1530010", "Channel Spacing Error!"},
        {2, "5000000", "Frequency setting error(4000000 < = Frequency < =4990000 )"},
        {0, "99999999999999999999", kRangeBand0},
    };
    for (const Case& c : cases) {
        ed->select_band(c.band);
        op.clear();
        // Whole-image snapshot: a refused entry may change no byte.
        const PagerImage before = ed->image;
        enter(TextRef::freq(), c.entry);
        ASSERT_EQ(op.shown.size(), 1u) << c.entry;
        EXPECT_EQ(op.shown[0].text, c.message);
        EXPECT_EQ(op.shown[0].icon, Icon::Warning);
        EXPECT_EQ(ed->image, before) << c.entry;
        EXPECT_TRUE(ed->state.FrequencyErrorFlag);
        ASSERT_TRUE(ed->focused());
        EXPECT_EQ(*ed->focused(), TextRef::freq());
        // Any key clears the flag; leaving the box empty clears it too.
        ed->key_pressed(TextRef::freq(), '1');
        EXPECT_FALSE(ed->state.FrequencyErrorFlag);
        // Emptying the box before focus_background means leaving raises no fresh refusal, so the
        // next case starts unfocused.
        ed->txtFreq.text.clear();
        ed->focus_background();
    }
}

TEST_F(EditorTest, NonNumericKeyIsRefusedAsItIsTyped) {
    // One message covers the whole string; the box still reads band 0's 1530000 and keeps focus.
    ed->type_text(TextRef::freq(), "15x");
    ASSERT_EQ(op.texts(), std::vector<std::string>{"Please insert a decimal numeric!"});
    EXPECT_EQ(ed->txtFreq.text, "1530000");
    EXPECT_EQ(*ed->focused(), TextRef::freq());
}

TEST_F(EditorTest, EnterCommitsTheFrequency) {
    ed->type_text(TextRef::freq(), "1530100");
    // Enter commits as leaving does: code 2 for 10KHz is written and the entry becomes
    // LastVhfFrequency.
    ed->press_enter(TextRef::freq());
    EXPECT_FALSE(ed->focused());
    EXPECT_EQ(ed->image[0x397], 2);
    EXPECT_EQ(ed->state.LastVhfFrequency, "1530100");
}

TEST_F(EditorTest, FocusGainedEmptiesAndEmptyLeavingRedisplays) {
    ed->focus(TextRef::freq());
    EXPECT_EQ(ed->txtFreq.text, "");
    ed->state.FrequencyErrorFlag = true;
    // Leaving with the box still empty redisplays 1530000 and clears the raised flag.
    ed->focus_background();
    EXPECT_EQ(ed->txtFreq.text, "1530000");
    EXPECT_FALSE(ed->state.FrequencyErrorFlag);
}

TEST_F(EditorTest, GpBandForcesTheModificationSwitchAndHidesIt) {
    ed->select_band(1);
    // Band 1 forces bit 0 of byte 0x036 on and hides chkCtl[4]; band 0 clears the bit and shows
    // the box again.
    EXPECT_EQ(ed->image[0x036] & 1, 1);
    EXPECT_FALSE(ed->chkCtl[4].visible);
    EXPECT_FALSE(ed->chkCtl[4].checked);  // an inverted switch holding 1 reads unchecked
    EXPECT_EQ(ed->lblMUTL.text, "1");
    EXPECT_EQ(ed->image[0x3F8], 0xAA);   // the remembered VHF frequency is set again
    ed->select_band(0);
    EXPECT_EQ(ed->image[0x036] & 1, 0);
    EXPECT_TRUE(ed->chkCtl[4].visible);
    EXPECT_TRUE(ed->chkCtl[4].checked);
    EXPECT_EQ(ed->image[0x3F8], 0xFF);
}

TEST_F(EditorTest, BandDefaultRefusedButBaudStillChanges) {
    enter(TextRef::freq(), "1530100");  // 10 kHz now in effect
    ASSERT_EQ(ed->lblCHANNEL[0].text, "10KHz");
    const PagerImage before = ed->image;
    // With 10KHz in effect, band 3's start frequency is refused with the spacing warning. The baud
    // choice and bytes 0x372, 0x373 and 0x375 still follow the band.
    ed->select_band(3);
    ASSERT_EQ(op.texts(), std::vector<std::string>{"Channel Spacing Error!"});
    EXPECT_EQ(ed->cboCtl[9].text(), "2400 bps");
    EXPECT_EQ(ed->image[0x375] >> 4 & 3, 1);
    EXPECT_EQ(ed->image[0x372], 5);
    EXPECT_EQ(ed->image[0x373], 31);
    // 0x390 to 0x39D hold the digits, spacing code and R and N words; none may change.
    for (int a = 0x390; a <= 0x39D; ++a) EXPECT_EQ(ed->image[a], before[a]) << a;
    EXPECT_EQ(ed->image[0x3F8], before[0x3F8]);
}

TEST_F(EditorTest, BandsStartFromTheirDefaultFrequencies) {
    ed->select_band(2);
    EXPECT_TRUE(op.shown.empty());
    EXPECT_EQ(ed->txtFreq.text, "4620000");
    EXPECT_EQ(ed->lblMUTL.text, "3");
    EXPECT_EQ(ed->lblPLLN.text, "11360");
    ed->select_band(3);
    EXPECT_EQ(ed->txtFreq.text, "9310125");
    EXPECT_EQ(ed->lblPLLR.text, "2801");
    // A band-3 entry must not replace the frequency band 0 returns to.
    enter(TextRef::freq(), "9300000");
    ed->select_band(0);
    EXPECT_EQ(ed->txtFreq.text, "1530000");  // the last VHF frequency, not the 900 MHz one
}

}  // namespace
}  // namespace qrv47::editor::testing
