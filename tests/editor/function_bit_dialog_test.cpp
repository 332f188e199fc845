/*
 * Opens the function-bit dialog for one capcode at a time with click_function_bits. It checks that
 * each choice made through the fb_ calls is written to the image and summed up in that capcode's
 * tlbl labels. Disable notes in EnToolTip are refreshed only when the dialog closes or init_ctl
 * reloads the image.
 */
#include "editor_fixture.h"

namespace qrv47::editor::testing {
namespace {

// These are button indices, not capcode numbers: index 3 opens #1, and index 0 is the capcode the
// #2 note names.
constexpr int kCapcode1 = 3, kCapcode2 = 0, kCapcode3 = 1;

TEST_F(EditorTest, DialogOpensOnTheCapcodesSettings) {
    ed->click_function_bits(kCapcode1);
    EXPECT_TRUE(ed->form5.open);
    EXPECT_EQ(ed->form5.capcode_label.text, "#1");
    EXPECT_EQ(ed->state.FunctionBitGroup, 3);
    for (int j = 0; j < 4; ++j) {
        EXPECT_TRUE(ed->form5.chkFunEn[j].checked);
        EXPECT_FALSE(ed->form5.chkPri[j].checked);
        EXPECT_EQ(ed->form5.cboDisp[j].text(), "Alpha");
        EXPECT_EQ(ed->form5.cboType[j].text(), "Personal");
    }
    ed->close_function_bits();
    ed->click_function_bits(2);
    EXPECT_EQ(ed->form5.capcode_label.text, "#4");
    EXPECT_EQ(ed->form5.cboType[0].text(), "Mail Drop 1");
}

TEST_F(EditorTest, TypeChoicesLandInTheImageAndTheSummary) {
    ed->click_function_bits(kCapcode3);
    // Type choice 14 is stored as 16, 15 as 255 and 0 as 0. Function C's byte is 0x3A6, two past
    // function A's 0x3A4.
    ed->fb_select_type(2, 14);  // "Mail Drop E" for function C
    EXPECT_EQ(ed->image[0x3A6], 16);
    EXPECT_EQ(ed->tlblType[kCapcode3].text, "PPEP");
    ed->fb_select_type(0, 15);
    EXPECT_EQ(ed->image[0x3A4], 255);
    EXPECT_EQ(ed->tlblType[kCapcode3].text, "GPEP");
    ed->fb_select_type(0, 0);
    EXPECT_EQ(ed->image[0x3A4], 0);
    EXPECT_EQ(ed->tlblType[kCapcode3].text, "PPEP");
    ed->fb_select_display(3, 4);
    EXPECT_EQ(ed->image[0x032] & 0xF, 4);
    EXPECT_EQ(ed->tlblDisp[kCapcode3].text, "AAAT");
}

TEST_F(EditorTest, PriorityOfCapcode1KeepsCapcodes5And6) {
    ed->click_check(8);  // capcode 5 priority: 0x38F bit 1
    // Setting capcode 1's priority must add bit 7 to 0x38F and keep the other bits.
    const std::uint8_t before = ed->image[0x38F];
    ed->click_function_bits(kCapcode1);
    ed->fb_click_priority(0);
    EXPECT_EQ(ed->image[0x38F], before | 0x80);
    EXPECT_EQ(ed->tlblPri[kCapcode1].text, "v---");
}

TEST_F(EditorTest, NoteWarnsWhenACapcodeHasNoFunctionLeft) {
    ed->click_function_bits(kCapcode2);
    for (int j = 0; j < 4; ++j) ed->fb_click_enable(j);
    EXPECT_EQ(ed->tlblFunEn[kCapcode2].text, "----");
    EXPECT_FALSE(ed->EnToolTip[kCapcode2].visible) << "notes follow when the dialog closes";
    ed->close_function_bits();
    EXPECT_TRUE(ed->EnToolTip[kCapcode2].visible);
    EXPECT_EQ(ed->EnToolTip[kCapcode2].text, " Note:Capcode #2 will be disable");
    ed->click_function_bits(kCapcode2);
    ed->fb_click_enable(1);
    ed->close_function_bits();
    EXPECT_FALSE(ed->EnToolTip[kCapcode2].visible);
}

TEST_F(EditorTest, LoadedImageRefreshesTheNotes) {
    // Clearing the low nibble removes every function of capcode 1; init_ctl must raise its note
    // without the dialog being opened.
    ed->image[0x0ED] &= 0xF0;  // capcode 1 with no function
    ed->init_ctl();
    EXPECT_TRUE(ed->EnToolTip[kCapcode1].visible);
    EXPECT_EQ(ed->EnToolTip[kCapcode1].text, " Note:Capcode #1 will be disable");
}

}  // namespace
}  // namespace qrv47::editor::testing
