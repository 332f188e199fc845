/*
 * Tests the mail drop dialog by driving the editor's selection methods and reading back the combo
 * boxes, progress bars, labels and raw image bytes. The history bar counts toward a limit of 70
 * and the memory bar toward 432. Each choice that would pass a limit is refused with an error
 * message, and the store is set to a value that still fits. Opening the dialog on a foreign image
 * also pulls every store back to a value its list can encode. Alert lengths are written into the
 * image together with their enable bits.
 */
#include "editor_fixture.h"

namespace qrv47::editor::testing {
namespace {

// These are the exact texts shown when a choice would push the history total or the memory total
// past its limit.
const char* kHistory = "The total amount of history can not exceed 70!";
const char* kMemory = "The total amount of memory can not exceed 27KB!";

TEST_F(EditorTest, DialogOpensOnTheDefaultStores) {
    ed->open_mail_drops();
    EXPECT_TRUE(op.shown.empty());
    EXPECT_EQ(ed->form6.cboMem[14].text(), "3KB");
    EXPECT_EQ(ed->form6.cboMem[0].text(), "3.0KB");
    EXPECT_EQ(ed->form6.cboMem[3].text(), "0.5KB");
    EXPECT_EQ(ed->form6.cboHis[0].text(), "9");
    EXPECT_EQ(ed->form6.cboPersonal.text(), "8 sec");
    EXPECT_EQ(ed->form6.pbMem.maximum, 432);
    EXPECT_EQ(ed->form6.pbTotal.maximum, 70);
    // Memory counts in sixteenths of a KB, so 0.5KB is 8, 3KB is 48 and 27KB is 432. Here the
    // personal store's 48, three more 48-unit stores and eleven 8-unit stores add up to 280.
    EXPECT_EQ(ed->form6.pbMem.value, 48 + 3 * 48 + 11 * 8);
    EXPECT_EQ(ed->form6.pbTotal.value, 3 * 10 + 11);
    EXPECT_EQ(ed->lblMemory[0].text, "03");
    EXPECT_EQ(ed->lblMemory[1].text, "3.0");
    EXPECT_EQ(ed->lblHistory[0].text, "15");
    EXPECT_EQ(ed->lblHistory[1].text, "09");
    EXPECT_EQ(ed->lblLength[0].text, "08");
}

TEST_F(EditorTest, HistoryTotalStopsAt70) {
    ed->open_mail_drops();
    for (int d = 0; d < 14; ++d) ed->md_select_history(d, 0);
    EXPECT_EQ(ed->form6.pbTotal.value, 14);
    for (int d = 0; d < 6; ++d) ed->md_select_history(d, 9);
    // Six stores at 10 and eight at 1 give 68, which is two short of the limit.
    EXPECT_EQ(ed->form6.pbTotal.value, 68);
    EXPECT_TRUE(op.shown.empty());
    // Entry 9 would make this store 10 and the total 77, so the choice is refused. The store is
    // given 3 instead, which brings the total to exactly 70.
    ed->md_select_history(6, 9);
    EXPECT_EQ(op.texts(), std::vector<std::string>{kHistory});
    EXPECT_EQ(op.shown[0].icon, Icon::Error);
    EXPECT_EQ(ed->form6.cboHis[6].text(), "2");
    EXPECT_EQ(ed->image[0x0F + 6], 3);
    EXPECT_EQ(ed->form6.pbTotal.value, 70);
    EXPECT_EQ(ed->lblHistory[7].text, "02");
}

TEST_F(EditorTest, MemoryTotalStopsAt27KB) {
    ed->open_mail_drops();
    for (int d = 2; d < 14; ++d) ed->md_select_memory(d, 0);
    ed->md_select_memory(0, 5);
    ed->md_select_memory(1, 5);
    ed->md_select_memory(14, 12);  // 15KB
    EXPECT_TRUE(op.shown.empty()) << op.last_text();
    EXPECT_EQ(ed->form6.pbMem.value, 432);
    EXPECT_EQ(ed->image[0x0A], 240);
    // Twelve stores at 8, two at 48 and 240 already make 432. Raising store 2 from 8 to 16 would
    // pass 27KB, so it is refused and the store keeps its old value.
    ed->md_select_memory(2, 1);  // 1.0KB does not fit
    EXPECT_EQ(op.texts(), std::vector<std::string>{kMemory});
    EXPECT_EQ(ed->form6.cboMem[2].text(), "0.5KB");
    EXPECT_EQ(ed->image[0x1E + 2], 8);
    EXPECT_EQ(ed->form6.pbMem.value, 432);
    op.clear();
    ed->md_select_memory(0, 4);  // make room, then the personal store takes at most 14KB more
    ed->md_select_memory(14, 12);
    EXPECT_TRUE(op.shown.empty());
}

TEST_F(EditorTest, StoresThatLeaveNoRoomGetTheSmallestEntry) {
    // A foreign image whose other stores already pass both limits: nothing fits, and the
    // image still receives only values its lists can encode.
    for (int d = 0; d < 14; ++d) ed->image[0x0F + d] = 10;
    for (int d = 0; d < 14; ++d) ed->image[0x1E + d] = 48;
    ed->open_mail_drops();
    // Opening shows at least one refusal while the dialog brings the stores back within their
    // lists.
    EXPECT_FALSE(op.shown.empty());
    for (int d = 0; d < 14; ++d) {
        EXPECT_GE(ed->image[0x0F + d], 1);
        EXPECT_LE(ed->image[0x0F + d], 10);
        EXPECT_EQ(ed->image[0x1E + d] % 8, 0);
        EXPECT_GE(ed->image[0x1E + d], 8);
        EXPECT_LE(ed->image[0x1E + d], 48);
    }
    EXPECT_GE(ed->image[0x0A], 48);
    EXPECT_EQ((ed->image[0x0A] - 48) % 16, 0);
    EXPECT_EQ(ed->form6.cboHis[0].selected, 0);
}

TEST_F(EditorTest, AlertLengths) {
    ed->open_mail_drops();
    ed->md_select_personal_alert(4);
    EXPECT_EQ(ed->image[0xD0], 255);
    EXPECT_EQ(ed->lblLength[0].text, "CT");
    ed->md_select_mail_alert(3, 0);
    EXPECT_EQ(ed->image[0x37] & 0x10, 0);
    EXPECT_EQ(ed->lblLength[4].text, "--");
    ed->md_select_mail_alert(3, 1);
    EXPECT_EQ(ed->image[0xD1 + 3], 0);
    EXPECT_EQ(ed->lblLength[4].text, "BP");
    ed->md_select_mail_alert(10, 3);  // drop B: 0x38 bit 5
    EXPECT_EQ(ed->image[0x38] & 0x20, 0x20);
    EXPECT_EQ(ed->image[0xD1 + 10], 16);
    EXPECT_EQ(ed->lblLength[11].text, "16");
    ed->md_select_mail_alert(10, 0);
    EXPECT_EQ(ed->image[0xD1 + 10], 16) << "disabling leaves the length";
}

}  // namespace
}  // namespace qrv47::editor::testing
