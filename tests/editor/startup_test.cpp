/*
 * Checks what a new editor holds before the operator acts. Start-up builds the assembled default
 * image without showing any message, every display reads the default values, and the caption names
 * the link type. A fresh Editor with its own ScriptedOperator is used where start-up or
 * construction is the thing under test.
 */
#include "editor_fixture.h"
#include "image/default_tables.h"

namespace qrv47::editor::testing {
namespace {

TEST_F(EditorTest, StartsOnTheDefaultImageWithoutAMessage) {
    ScriptedOperator quiet;
    Editor fresh(quiet, {LinkType::Lpt, folder});
    fresh.start_up();
    EXPECT_TRUE(quiet.shown.empty());
    // Selecting the first band and binding leave the assembled default image as it was.
    EXPECT_EQ(fresh.image, assemble_default_image(default_tables()));
    // The frequency is kept as a seven-digit string. The current file is default.tbl in the folder
    // even though nothing has been saved yet.
    EXPECT_EQ(fresh.state.LastVhfFrequency, "1530000");
    EXPECT_EQ(fresh.state.current_file, folder + "/default.tbl");
    EXPECT_EQ(fresh.caption, "Morvane QRV47B V05.00");
}

TEST_F(EditorTest, ShowsTheDefaultsInEveryDisplay) {
    EXPECT_EQ(ed->txtAddr[0].text, "1234567");
    EXPECT_TRUE(ed->chkCtl[10].checked);
    EXPECT_EQ(ed->txtAddr[1].text, "1234560");
    EXPECT_FALSE(ed->chkCtl[11].checked);
    EXPECT_EQ(ed->txtAddr[5].text, "1234564");
    EXPECT_EQ(ed->txtFreq.text, "1530000");
    EXPECT_EQ(ed->lblPLLR.text, "1001");
    EXPECT_EQ(ed->lblPLLN.text, "5240");
    EXPECT_EQ(ed->lblMUTL.text, "2");
    EXPECT_EQ(ed->lblCHANNEL[0].text, "12.5KHz");
    EXPECT_EQ(ed->lblCHANNEL[1].text, "12.5KHz");
    EXPECT_EQ(ed->txtPass.text, "6183");
    EXPECT_EQ(ed->cboDft.selected, 0);
    EXPECT_EQ(ed->cboCtl[9].text(), "1200 bps");
    EXPECT_EQ(ed->cboCtl[2].text(), "12 sec");
    EXPECT_EQ(ed->cboCtl[4].text(), "2 minutes");
    EXPECT_EQ(ed->cboCtl[5].text(), "Normal");
    EXPECT_TRUE(ed->chkCtl[4].visible);
    // Capcode 1 is group 3; capcode 4 is group 2.
    EXPECT_EQ(ed->tlblFunEn[3].text, "vvvv");
    EXPECT_EQ(ed->tlblPri[3].text, "----");
    EXPECT_EQ(ed->tlblDisp[3].text, "AAAA");
    EXPECT_EQ(ed->tlblType[3].text, "PPPP");
    EXPECT_EQ(ed->tlblType[2].text, "1111");
    EXPECT_EQ(ed->cboType[0].text(), "Mail Drop 2");
    EXPECT_EQ(ed->cboType[1].text(), "Mail Drop 3");
    // No English tooltip note is visible at start-up.
    for (const auto& note : ed->EnToolTip) EXPECT_FALSE(note.visible);
}

TEST_F(EditorTest, UsbBuildNamesItselfInTheCaption) {
    ScriptedOperator quiet;
    Editor usb(quiet, {LinkType::Usb, folder});
    // The USB link type puts USB in the caption without start_up being called.
    EXPECT_EQ(usb.caption, "Morvane USB QRV47B V05.00");
}

}  // namespace
}  // namespace qrv47::editor::testing
