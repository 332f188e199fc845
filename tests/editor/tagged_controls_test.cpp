/*
 * Checks that the editor's combo, check and type controls write coded bits and bytes into the
 * pager image and show or hide other controls. It also checks that init_ctl binds an image holding
 * codes the lists cannot show, keeping those codes and leaving the list without a selection. Each
 * test drives the fixture's `ed` through select_combo, click_check or select_type and then reads
 * bytes of `ed->image`.
 */
#include "editor_fixture.h"

namespace qrv47::editor::testing {
namespace {

TEST_F(EditorTest, BaudSelectionWritesCodeAndTiming) {
    struct Case {
        int entry, code, t372, t373;
    };
    for (const Case& c : {Case{0, 1, 5, 31}, Case{1, 2, 1, 7}, Case{2, 3, 2, 17}}) {
        ed->select_combo(9, c.entry);
        // The baud code occupies bits 4-5 of 0x375. For example, entry 1 must give (image[0x375]
        // >> 4) & 3 == 2, along with timing bytes 1 at 0x372 and 7 at 0x373.
        EXPECT_EQ(ed->image[0x375] >> 4 & 3, c.code);
        EXPECT_EQ(ed->image[0x372], c.t372);
        EXPECT_EQ(ed->image[0x373], c.t373);
    }
}

TEST_F(EditorTest, InvertedCheckBoxWritesZeroWhenChecked) {
    // "Counter Out Enable" is stored inverted at 0x039 bit 4.
    const bool was = ed->chkCtl[2].checked;
    ed->click_check(2);
    EXPECT_EQ(ed->chkCtl[2].checked, !was);
    // Checked stores 0 and unchecked stores 1 at this bit, whichever way the click went.
    EXPECT_EQ(ed->image[0x039] >> 4 & 1, ed->chkCtl[2].checked ? 0 : 1);
}

TEST_F(EditorTest, CheckBoxSideEffects) {
    // The steps below rely on box 17 starting unchecked: checking it writes 16 to 0x35A and shows
    // boxes 3 and 21, and unchecking it writes 32 and hides box 3 again.
    ASSERT_FALSE(ed->chkCtl[17].checked);
    EXPECT_FALSE(ed->chkCtl[3].visible);
    EXPECT_FALSE(ed->chkCtl[21].visible);
    ed->click_check(17);
    EXPECT_EQ(ed->image[0x35A], 16);
    EXPECT_TRUE(ed->chkCtl[3].visible);
    EXPECT_TRUE(ed->chkCtl[21].visible);
    ed->click_check(17);
    EXPECT_EQ(ed->image[0x35A], 32);
    EXPECT_FALSE(ed->chkCtl[3].visible);

    ed->click_check(18);  // "Discard Error Msg" on
    EXPECT_EQ(ed->image[0x376], 31);
    EXPECT_EQ(ed->image[0x375] >> 2 & 3, 1);
    // Box 18 rewrites bits 2-3 of 0x375, so bits 4-5 must keep their earlier value.
    EXPECT_EQ(ed->image[0x375] >> 4 & 3, 3) << "baud code untouched";
    ed->click_check(18);
    EXPECT_EQ(ed->image[0x376], 24);
    EXPECT_EQ(ed->image[0x375] >> 2 & 3, 3);
}

TEST_F(EditorTest, PagingDisplayModeShowsDirectShowLamp) {
    ed->select_combo(3, 0);
    EXPECT_FALSE(ed->chkCtl[20].visible);
    ed->select_combo(3, 1);
    EXPECT_TRUE(ed->chkCtl[20].visible);
    // Choosing entry 1 also sets bit 4 of 0x03B, besides showing box 20.
    EXPECT_EQ(ed->image[0x03B] >> 4 & 1, 1);
}

TEST_F(EditorTest, BindingAForeignImage) {
    PagerImage img = ed->image;
    img[0x02F] = 0x92;  // capcode 2 function A display code 9
    img[0x035] = 0x9F;  // capcode 5 display 9, capcode 6 display 15: off the list
    img[0x3AC] = 17;    // capcode 5 type off the list
    img[0x3AD] = 255;   // capcode 6 Group
    img[0x375] = 0x0C;  // baud code 0: off the list
    img[0x03A] |= 0x20; // "Alert and Vibrate"
    ed->image = img;
    ed->init_ctl();
    // For 0x92, the high nibble 9 becomes 2 and the low nibble 2 stays, giving 0x22.
    EXPECT_EQ(ed->image[0x02F], 0x22) << "display codes above 4 of capcodes 1-4 become Alpha";
    EXPECT_EQ(ed->tlblDisp[0].text, "AAAA");
    // A selection of -1 means the list shows no entry for a code it lacks.
    EXPECT_EQ(ed->cboCtl[1].selected, -1);
    EXPECT_EQ(ed->cboCtl[7].selected, -1);
    EXPECT_EQ(ed->image[0x035], 0x9F) << "codes the list cannot show are kept";
    EXPECT_EQ(ed->cboType[0].selected, -1);
    EXPECT_EQ(ed->image[0x3AC], 17);
    EXPECT_EQ(ed->cboType[1].text(), "Group");
    EXPECT_EQ(ed->cboCtl[9].selected, -1);
    EXPECT_EQ(ed->image[0x375] >> 4 & 3, 0);
    EXPECT_TRUE(ed->chkCtl[22].checked);
    // Binding a foreign image shows no message to the operator.
    EXPECT_TRUE(op.shown.empty());
}

TEST_F(EditorTest, LanguageAndLogoCodesWithoutAnEntryLeaveTheLists) {
    ed->select_language(2);  // French
    ed->select_logo_font(3);
    PagerImage img = ed->image;
    // Low nibbles 1 and 7 have no list entry; the byte at 0x102 is changed so that any defaults
    // loaded over the image would make the comparison below fail.
    img[0x03E] = (img[0x03E] & 0xF0) | 1;
    img[0x03F] = (img[0x03F] & 0xF0) | 7;
    img[0x102] = 'Z';
    ed->image = img;
    ed->init_ctl();
    EXPECT_EQ(ed->cboLng.text(), "French");
    EXPECT_EQ(ed->cboLogo.text(), "French");
    EXPECT_EQ(ed->image, img) << "no language defaults are loaded over the image";
    EXPECT_FALSE(ed->state.SuppressDefaults);
    ed->select_language(3);  // and the list still answers the operator
    EXPECT_EQ(ed->image[0x03E] & 0x0F, 8);
}

TEST_F(EditorTest, CapcodeTypeListsOfCapcodes5And6) {
    ed->select_type(0, 0);
    EXPECT_EQ(ed->image[0x3AC], 0);
    // List indexes are not the stored values: entry 15 stores 255 and entry 14 stores 16.
    ed->select_type(0, 15);
    EXPECT_EQ(ed->image[0x3AC], 255);
    ed->select_type(1, 14);
    EXPECT_EQ(ed->image[0x3AD], 16);
}

}  // namespace
}  // namespace qrv47::editor::testing
