// The Pager commands of the window, end to end over both simulated links.
#include <cstring>

#include "image/addresses.h"
#include "image/capcode.h"
#include "image/pager_charset.h"
#include "station_fixture.h"

namespace qrv47::testing {
namespace {

using editor::TextRef;

// Copies exactly fourteen characters into pager memory from 0x3E1 upward, one byte each; the
// argument must hold at least fourteen, and no terminator is written.
void set_identity(sim::PagerMemory& m, const char* fourteen) {
    for (int i = 0; i < 14; ++i) m.write(0x3E1 + i, static_cast<std::uint8_t>(fourteen[i]));
}

// Works on a copy, so the editor's own image stays in the editor's character set: byte 0x3E0 is
// set to 1 and the whole copy goes through ToPagerCharset.
PagerImage expected_written(const PagerImage& editor_image) {
    PagerImage img = editor_image;
    img[0x3E0] = 1;
    ToPagerCharset(img);
    return img;
}

// Typing capcode 1 and then moving focus away commits the entry before the write.
TEST_P(StationTest, WriteThenVerifyTheDefaultImage) {
    ed->type_text(TextRef::addr(0), "1000008");
    ed->focus_background();
    ed->pager_write();
    // One message only: the write programmed the pager and then verified it with no question
    // asked.
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Verify Success!"});
    EXPECT_FALSE(ed->transfer.operation_failed);
    EXPECT_FALSE(ed->form2.open);
    // The pager must hold the editor's image in pager characters, with the write marker set.
    EXPECT_EQ(pager_image(), expected_written(ed->image));
    EXPECT_EQ(op.progress_maximum, 1007);
    // The dialog is closed by now, but its label still holds the text of the last phase it showed.
    EXPECT_EQ(ed->form2.Label1.text, "Verifying Now.....");
    EXPECT_EQ(ed->txtAddr[0].text, "1000008");

    // A second verify against the same image must agree with what the write left.
    ed->pager_verify();
    EXPECT_EQ(op.last_text(), "Verify Success!");
}

TEST_P(StationTest, PendingEntryIsCommittedAndARefusedFrequencyCancels) {
    ed->type_text(TextRef::addr(1), "777");
    ed->pager_write();  // commits capcode 2 first
    // The write committed the pending entry first, so the pager's byte at 0x365 is the low byte of
    // 777: 0x309 & 0xFF = 9.
    EXPECT_EQ(pager().read(0x365), 777 & 0xFF);
    op.clear();
    // A snapshot of the pager, to prove that the refused write touches nothing.
    const PagerImage before = pager_image();
    // 1900000 is above the 1800000 limit that the refusal text names.
    ed->type_text(TextRef::freq(), "1900000");
    ed->pager_write();
    EXPECT_EQ(op.texts(), std::vector<std::string>{
                              "Frequency setting error(1300000 < = Frequency < =1800000 )"});
    EXPECT_EQ(pager_image(), before);
    // The flag is cleared again after the refusal, so it cannot block later commands.
    EXPECT_FALSE(ed->state.FrequencyErrorFlag);
    // Emptying the box and moving focus away drops the bad pending entry before the next command.
    ed->txtFreq.text.clear();
    ed->focus_background();
    op.clear();
    ed->pager_verify();  // the next command works normally
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Verify Success!"});
}

TEST_P(StationTest, ErasedOrForeignPagerIsOverwrittenOnlyWhenTheOperatorSaysSo) {
    const std::string empty = "The program data is empty ! \r\nAre you sure overwrite it?";
    const std::string wrong = "The program data is wrong ! \r\nAre you sure overwrite it?";
    struct Case {
        bool erased;
        bool answer;
    };
    for (const Case c :
         {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        // Each round starts from a fresh pager: either an erased one or the factory image carrying
        // a foreign model identity.
        pager() = c.erased ? sim::PagerMemory::erased() : factory;
        if (!c.erased) set_identity(pager(), "XQ900V2.0V1.00");
        const PagerImage before = pager_image();
        op.clear();
        // An erased pager: its contrast and marker bytes read 0xFF; marker 0xFF is not GP.
        op.answers.push_back(c.answer);
        // The scripted operator answers the overwrite question with c.answer.
        ed->pager_write();
        ASSERT_FALSE(op.shown.empty());
        const std::string& asked = op.shown[0].text;
        // The parallel port tells an erased pager apart; over USB it is just "wrong".
        EXPECT_EQ(asked, c.erased && lpt() ? empty : wrong);
        EXPECT_TRUE(op.shown[0].question);
        if (c.answer) {
            EXPECT_EQ(op.last_text(), "Verify Success!");
            EXPECT_FALSE(ed->transfer.operation_failed);
        } else {
            // Answering No ends the command after the question alone, marks it failed and leaves
            // the pager as it was.
            EXPECT_EQ(op.shown.size(), 1u);
            EXPECT_TRUE(ed->transfer.operation_failed);
            EXPECT_EQ(pager_image(), before);
        }
    }
}

// Only the first five characters must name the model; the versions after them differ from any
// known pager, yet no question is asked.
TEST_P(StationTest, ModelCheckLooksAtTheFirstFiveCharactersOnly) {
    set_identity(pager(), "QRV47X9.9Z9.99");
    ed->pager_write();
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Verify Success!"});
}

TEST_P(StationTest, SynthesiserVariantQuestions) {
    const std::string gp = "The Pager is GP(RoHS) ! \r\nAre you sure overwrite it?";
    const std::string non_gp = "The Pager is Non GP(RoHS) ! \r\nAre you sure overwrite it?";
    struct Case {
        int band;
        std::uint8_t marker;
        std::string question;  // empty: none
    };
    // A question comes only when the marker at 0x3F8 disagrees with the selected band. 0xAA asks
    // under band 0 and passes under band 1. 0xAB asks under band 1, and 0xFF passes under band 0.
    const Case cases[] = {{0, 0xAA, gp}, {1, 0xAB, non_gp}, {1, 0xAA, ""}, {0, 0xFF, ""}};
    for (const Case& c : cases) {
        ed->select_band(c.band);
        pager() = factory;
        pager().write(0x3F8, c.marker);
        op.clear();
        // Only a case that asks gets a queued answer, and that answer is No, so the write is
        // abandoned.
        if (!c.question.empty()) op.answers.push_back(false);
        ed->pager_write();
        if (c.question.empty()) {
            EXPECT_EQ(op.texts(), std::vector<std::string>{"Verify Success!"}) << c.band;
        } else {
            EXPECT_EQ(op.texts(), std::vector<std::string>{c.question}) << c.band;
            EXPECT_TRUE(ed->transfer.operation_failed);
            // The marker is still the one planted, so nothing was written after the No.
            EXPECT_EQ(pager().read(0x3F8), c.marker);
        }
    }
}

TEST_P(StationTest, PagersOwnContrastIsKeptUnlessTheSliderMoved) {
    // The slider takes the pager's byte as an assignment to its value: clamped to 1..8, and
    // the clamped value is what goes back into the pager.  USB only looks at the low four bits.
    struct Case {
        std::uint8_t pager_byte;
        int lpt_written, usb_written;
    };
    // Worked case 0x37 (55): the parallel port clamps it to 8, while USB keeps its low four bits,
    // 7. 0xFF gives 8 on both links, since its low nibble 15 is clamped as well.
    for (const Case c : {Case{0x06, 6, 6}, Case{0xFF, 8, 8}, Case{0x37, 8, 7}, Case{0x00, 1, 1},
                         Case{0x08, 8, 8}, Case{0x09, 8, 8}}) {
        // Restarting the editor for each case keeps the earlier cases' contrast from carrying
        // over.
        ed->start_up();
        pager() = factory;
        pager().write(0x0E9, c.pager_byte);
        op.clear();
        ed->pager_write();
        const int written = lpt() ? c.lpt_written : c.usb_written;
        EXPECT_EQ(op.last_text(), "Verify Success!") << int(c.pager_byte);
        // The value written, the image byte, the slider and its label must all agree.
        EXPECT_EQ(pager().read(0x0E9), written) << int(c.pager_byte);
        EXPECT_EQ(ed->image[0x0E9], written) << int(c.pager_byte);
        EXPECT_EQ(ed->Slider1.value, written) << int(c.pager_byte);
        EXPECT_EQ(ed->lblValue.text, std::to_string(written)) << int(c.pager_byte);
    }

    ed->start_up();
    pager() = factory;
    pager().write(0x0E9, 0x06);
    ed->pager_write();
    // Taking the pager's contrast into the slider does not count as the operator moving it.
    EXPECT_FALSE(ed->state.SliderChanged);
    // Once the operator moves the slider to 2, the pager's own 5 is ignored and 2 is written.
    ed->move_slider(2);
    pager().write(0x0E9, 0x05);
    ed->pager_write();
    EXPECT_EQ(pager().read(0x0E9), 2);
}

TEST_P(StationTest, CapcodeWithoutFunctionsIsSwitchedOffBeforeWriting) {
    ed->click_check(11);  // capcode 2 on
    ed->click_function_bits(0);
    // All four function bits are toggled, leaving capcode 2 enabled but without functions.
    for (int f = 0; f < 4; ++f) ed->fb_click_enable(f);
    ed->close_function_bits();
    ed->pager_write();
    // Bit 7 of 0x363 is capcode 2's enable bit. The write clears it in the pager and also unticks
    // check box 11.
    EXPECT_EQ(pager().read(0x363) & 0x80, 0);
    EXPECT_FALSE(ed->chkCtl[11].checked);
}

TEST_P(StationTest, ReadReplacesTheImageAndChoosesTheBand) {
    PagerImage img = ed->image;
    img[0x3F8] = 0xAA;
    img[0x362] = 0x42;
    img[0x03A] = (img[0x03A] & 0xF0) | 6;  // French characters
    img[0x102] = 126;                      // the pager's code for "¯"
    // The image is placed straight into the pager's memory, so the read returns exactly these
    // bytes.
    std::copy(img.begin(), img.end(), pager().bytes().begin());
    ed->pager_read();
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Read success!"});
    EXPECT_FALSE(ed->transfer.operation_failed);
    // Marker 0xAA selects band 1, which hides check box 4.
    EXPECT_EQ(ed->cboDft.selected, 1);
    EXPECT_FALSE(ed->chkCtl[4].visible);
    // Under the French set, the pager's 126 becomes 175 in the editor's image.
    EXPECT_EQ(ed->image[0x102], 175);
    EXPECT_EQ(ed->image[0x362], 0x42);
    // The capcode 1 box is redrawn from the image that was read. In the default 1234567
    // (0x12D687), the low byte 0x87 is replaced by 0x42, giving 0x12D642 = 1234498.
    EXPECT_EQ(ed->txtAddr[0].text, "1234498");

    // Written back under the same language, 175 goes out as 126 again.
    pager() = factory;
    op.clear();
    op.answers.push_back(true);  // the band is GP(RoHS), this pager is not
    ed->pager_write();
    EXPECT_EQ(op.last_text(), "Verify Success!");
    // The conversion back is done on a copy: the pager gets 126 while the editor keeps 175.
    EXPECT_EQ(pager().read(0x102), 126);
    EXPECT_EQ(ed->image[0x102], 175);
}

TEST_P(StationTest, ReadOfAnotherModelLeavesTheImage) {
    set_identity(pager(), "XQ900V2.0S1.23");
    const PagerImage before = ed->image;
    ed->pager_read();
    // The fourteen identity characters are split into the model, the PCB version and the software
    // version for the message.
    EXPECT_EQ(op.texts(),
              std::vector<std::string>{
                  "This pager is not QRV47 !\r\n\r\nIt is XQ900 ( PCB V2.0, Software S1.23 )"});
    // A failed Pager command carries the error icon, whatever the link chose.
    EXPECT_EQ(op.shown[0].icon, Icon::Error);
    EXPECT_TRUE(ed->transfer.operation_failed);
    // A refused read leaves the editor's image exactly as it was.
    EXPECT_EQ(ed->image, before);
}

TEST_P(StationTest, VerifyFindsTheFirstDifference) {
    ed->pager_write();
    // Flips bit 0x10 of one byte after a good write, so the verify has exactly one difference.
    pager().write(0x200, pager().read(0x200) ^ 0x10);
    op.clear();
    ed->pager_verify();
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Verify Error!"});
    EXPECT_TRUE(ed->transfer.operation_failed);
    // last_mismatch reports the first differing address, with both the expected and the actual
    // byte.
    ASSERT_TRUE(ops->last_mismatch());
    EXPECT_EQ(ops->last_mismatch()->address, 0x200);
    EXPECT_EQ(ops->last_mismatch()->actual ^ ops->last_mismatch()->expected, 0x10);
}

TEST_P(StationTest, BatchIncreasesTheChosenCapcodesAfterEachGoodPager) {
    // Both capcodes are marked to increase, which puts the write into batch mode.
    ed->click_auto_increase(1);
    ed->click_auto_increase(2);
    // In batch mode this only opens the dialog; each pager is then written with programming_write,
    // the dialog's Write button.
    ed->pager_write();
    ASSERT_TRUE(ed->form2.open);
    EXPECT_TRUE(ed->form2.cmdWrite.visible);
    EXPECT_TRUE(ed->form2.lblAuto1.visible);
    EXPECT_TRUE(op.shown.empty()) << "batch mode waits for the first press";
    // Before the first pager the dialog already says what it will receive.
    EXPECT_EQ(ed->form2.lblAuto1.text, " 1st capcode : 1234567");
    EXPECT_EQ(ed->form2.lblAuto2.text, " 2nd capcode : 1234560");
    EXPECT_EQ(ed->form2.lblTally.text, "Written: 0   Failed: 0");

    ed->programming_write();
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Verify Success!"});
    // The next pager's capcodes, and the tally.
    EXPECT_EQ(ed->form2.lblAuto1.text, " 1st capcode : 1234568");
    EXPECT_EQ(ed->form2.lblAuto2.text, " 2nd capcode : 1234561");
    EXPECT_EQ(ed->form2.lblTally.text, "Written: 1   Failed: 0");
    // Rebuilds capcode 1 from the pager: 0x360 without its bit 7, then 0x361 and 0x362, most
    // significant first. 1234567 is 0x12D687 across those three bytes.
    EXPECT_EQ((pager().read(0x360) & 0x7F) << 16 | pager().read(0x361) << 8 | pager().read(0x362),
              1234567);
    EXPECT_EQ(ed->txtAddr[0].text, "1234568");
    EXPECT_EQ(ed->txtAddr[1].text, "1234561");
    // After a good pager the progress bar is reset and Write is enabled for the next one.
    EXPECT_EQ(ed->form2.PB1.value, 0);
    EXPECT_TRUE(ed->form2.cmdWrite.enabled);

    // A pager that fails verification advances nothing.
    op.clear();
    // A read fault during verification: the parallel port flips a byte read at 0x250, and the USB
    // board answers a read with a bad checksum.
    if (lpt()) {
        port->pager()->faults.flip_read_at = 0x250;
    } else {
        board->inject(sim::UsbBoardFault::BadReadChecksum, 8 + 3);
    }
    ed->programming_write();
    EXPECT_TRUE(ed->transfer.operation_failed);
    // The failed pager leaves both the capcode boxes and the dialog's next-capcode lines
    // unchanged.
    EXPECT_EQ(ed->txtAddr[0].text, "1234568");
    EXPECT_EQ(ed->form2.lblAuto1.text, " 1st capcode : 1234568");
    EXPECT_EQ(ed->form2.lblTally.text, "Written: 1   Failed: 1");
    // The failure carries the error icon and stays in the status line, in red.
    ASSERT_FALSE(op.shown.empty());
    EXPECT_EQ(op.shown.back().icon, Icon::Error);
    // The status line shows the failure message only up to its first '\r'.
    EXPECT_EQ(ed->form2.Label1.text,
              op.shown.back().text.substr(0, op.shown.back().text.find('\r')));
    EXPECT_EQ(ed->form2.Label1.colour, editor::kFailureColour);
    // Faults are cleared, so that leaving the dialog runs normally.
    if (lpt())
        port->pager()->faults.flip_read_at.reset();
    else
        board->inject(sim::UsbBoardFault::None);

    ed->programming_exit();
    EXPECT_FALSE(ed->form2.open);
    // After the dialog closes, the image holds the advanced capcode; here only its low byte is
    // checked.
    EXPECT_EQ(ed->image[0x362], 1234568 & 0xFF);
}

TEST_P(StationTest, TheCapcodeLinesBelongToBatchModeOnly) {
    ed->click_auto_increase(2);
    // Read and verify each open the dialog; the pump hook looks at it once, while it is open.
    for (auto command : {&editor::Editor::pager_read, &editor::Editor::pager_verify}) {
        bool seen = false;
        // on_pump runs while a transfer waits, so the dialog can be checked in mid-command.
        op.on_pump = [&] {
            if (!ed->form2.open || seen) return;
            seen = true;
            EXPECT_FALSE(ed->form2.lblAuto1.visible);
            EXPECT_FALSE(ed->form2.lblAuto2.visible);
            EXPECT_FALSE(ed->form2.lblTally.visible);
            EXPECT_FALSE(ed->form2.chkConfirm.visible);
        };
        ((*ed).*command)();
        EXPECT_TRUE(seen);
    }
    op.on_pump = nullptr;
    ed->pager_write();
    ASSERT_TRUE(ed->form2.open);
    // Only capcode 2 was marked to increase, so only its line shows.
    EXPECT_FALSE(ed->form2.lblAuto1.visible) << "capcode 1 is not increased";
    EXPECT_TRUE(ed->form2.lblAuto2.visible);
    EXPECT_TRUE(ed->form2.lblTally.visible);
    EXPECT_TRUE(ed->form2.chkConfirm.visible);
    ed->programming_exit();
}

TEST_P(StationTest, AQuietBatchSaysAGoodPagerInTheStatusLineOnly) {
    std::vector<bool> kept;
    // Records every change the operator makes to the confirm choice, so the test can check it is
    // reported.
    ed->confirm_choice_changed = [&](bool on) { kept.push_back(on); };
    ed->click_auto_increase(1);
    ed->pager_write();
    ASSERT_TRUE(ed->form2.chkConfirm.checked) << "a message box per good pager by default";
    // Unticking the box sends one false through the callback.
    ed->click_confirm_each();
    EXPECT_EQ(kept, std::vector<bool>{false});
    // Three good pagers without a single message box; the result shows only in the status line.
    for (int pager = 0; pager < 3; ++pager) ed->programming_write();
    EXPECT_TRUE(op.shown.empty()) << op.last_text();
    EXPECT_EQ(ed->form2.Label1.text, "Verify Success!");
    EXPECT_EQ(ed->form2.Label1.colour, editor::kSuccessColour);
    EXPECT_EQ(ed->form2.lblTally.text, "Written: 3   Failed: 0");
    // 1234567 plus three good pagers gives 1234570.
    EXPECT_EQ(ed->form2.lblAuto1.text, " 1st capcode : 1234570");

    // A failure still shows its box, and the choice outlives the dialog.
    if (lpt())
        port->pager()->faults.flip_read_at = 0x250;
    else
        board->inject(sim::UsbBoardFault::BadReadChecksum, 8 + 3);
    ed->programming_write();
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].icon, Icon::Error);
    EXPECT_EQ(ed->form2.Label1.colour, editor::kFailureColour);
    ed->programming_exit();
    // The No chosen in the dialog stays on the editor after the dialog closes.
    EXPECT_FALSE(ed->confirm_each_good_pager);
}

TEST_P(StationTest, TwoEnabledCapcodesWithOneValueAreAskedAbout) {
    // Sets capcode 2's enable bit straight in the image; init_ctl then redraws the controls from
    // it.
    ed->image[capcode_address(1)] |= 0x80;  // capcode 2 on
    ed->init_ctl();
    ed->type_text(TextRef::addr(1), "1234567");  // capcode 1's value
    ed->focus_background();
    const std::string question =
        "Capcode 1 and capcode 2 are both 1234567: the pager would take one address "
        "twice.\r\nWrite it anyway?";
    op.clear();
    op.answers.push_back(false);
    const PagerImage before = pager_image();
    ed->pager_write();
    EXPECT_EQ(op.texts(), std::vector<std::string>{question});
    // No means that nothing reaches the pager.
    EXPECT_EQ(pager_image(), before) << "nothing written after No";
    op.clear();
    op.answers.push_back(true);
    ed->pager_write();
    // Yes repeats the question, then writes and verifies.
    EXPECT_EQ(op.texts(), (std::vector<std::string>{question, "Verify Success!"}));
}

TEST_P(StationTest, ABatchStopsBeforeItsIncreaseRunsIntoTheOtherCapcode) {
    ed->image[capcode_address(1)] |= 0x80;  // capcode 2 on
    ed->init_ctl();
    // The first pager takes 1234500 and 1234501. The next capcode 1 would be 1234501, a value
    // capcode 2 already gave out.
    ed->type_text(TextRef::addr(0), "1234500");
    ed->type_text(TextRef::addr(1), "1234501");
    ed->focus_background();
    ed->click_auto_increase(1);
    ed->click_auto_increase(2);
    ed->pager_write();
    ed->programming_write();
    EXPECT_EQ(ed->form2.lblTally.text, "Written: 1   Failed: 0");
    op.clear();
    const PagerImage first = pager_image();
    ed->programming_write();
    EXPECT_EQ(op.texts(), std::vector<std::string>{
                              "Capcode 1 would be 1234501, which capcode 2 already gave to an "
                              "earlier pager of this batch; the batch stops before this pager."});
    EXPECT_EQ(op.shown[0].icon, Icon::Error);
    // The batch closes its dialog and is marked as stopped rather than failed.
    EXPECT_FALSE(ed->form2.open);
    EXPECT_TRUE(ed->form2.stopped);
    EXPECT_EQ(pager_image(), first) << "the second pager was not written";
}

TEST_P(StationTest, ABatchStopsWhenItsBookkeepingFails) {
    int before = 0, after = 0;
    bool log_works = true;
    // The first callback runs before each pager and the second after it; its result says whether
    // the record was kept. The last two are not set.
    ed->set_bookkeeping(
        {[&] { return ++before, true; }, [&] { return ++after, log_works; }, nullptr, nullptr});
    ed->click_auto_increase(1);
    ed->pager_write();
    ed->programming_write();
    EXPECT_TRUE(ed->form2.open);
    // From now on the after-pager bookkeeping reports failure.
    log_works = false;
    ed->programming_write();
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2) << "the pager just programmed is still recorded";
    EXPECT_FALSE(ed->form2.open);
    EXPECT_TRUE(ed->form2.stopped);
    // 1234567, then 1234568 and 1234569: the second pager's advance is kept even though the batch
    // stops.
    EXPECT_EQ(ed->txtAddr[0].text, "1234569") << "its advance is kept";

    // Bookkeeping that cannot start keeps the pager unwritten.
    ed->set_bookkeeping({[] { return false; }, [&] { return ++after, true; }, nullptr, nullptr});
    op.clear();
    const PagerImage unchanged = pager_image();
    // The before-pager callback refuses, so the batch ends before writing.
    ed->pager_write();
    ed->programming_write();
    EXPECT_FALSE(ed->form2.open);
    EXPECT_EQ(pager_image(), unchanged);
    // The after-pager callback never ran for the pager left unwritten.
    EXPECT_EQ(after, 2);
}

TEST_P(StationTest, BatchAtTheLastCapcodeStillAdvancesTheOther) {
    // 2097151 is the ceiling the message names; capcode 1 stays at it.
    ed->type_text(TextRef::addr(0), "2097151");
    ed->focus_background();
    ed->click_auto_increase(1);
    ed->click_auto_increase(2);
    ed->pager_write();
    ed->programming_write();
    EXPECT_EQ(op.texts(), (std::vector<std::string>{
                              "Verify Success!", "Capcode 1 > 2097151 so can not be increase!"}));
    EXPECT_EQ(ed->txtAddr[0].text, "2097151");
    // Capcode 2 still advances from 1234560 to 1234561 although capcode 1 cannot.
    EXPECT_EQ(ed->txtAddr[1].text, "1234561");
    ed->programming_exit();
}

TEST_P(StationTest, SpaceBarWritesInWriteModeOnly) {
    // Outside write mode the space bar does nothing and reports false.
    EXPECT_FALSE(ed->space_bar());
    EXPECT_TRUE(op.shown.empty());
    ed->set_mode(editor::Mode::Write);
    EXPECT_TRUE(ed->space_bar());
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Verify Success!"});
}

// While the dialog runs a transfer the window's events reach nothing, and a redraw shows the
// operator's own text, never the pager's codes for it.
TEST_P(StationTest, TransferKeepsTheEditorsImageAndRefusesEdits) {
    ed->select_language(2);  // French: "\xAF" travels as "~"
    ed->type_text(TextRef::prompt(1),
                  "\xAF"
                  "AB");
    ed->focus_background();
    // The box's text after the commit; every redraw during the transfer must show this same text.
    const std::string typed = ed->txtPrompt[1].text;
    ASSERT_NE(typed.find("\xAF"
                         "AB"),
              std::string::npos);
    const PagerImage before = ed->image;
    std::vector<std::string> shown_during;
    int refused = 0;
    // Keeps the fixture's pump, which over USB drives the board, and calls it first.
    const auto pump = op.on_pump;
    op.on_pump = [&] {
        if (pump) pump();
        // During the transfer, a redraw is recorded, then a click, a typed frequency and a read
        // are all attempted. An unchanged check box counts as one refusal.
        ed->init_ctl();
        shown_during.push_back(ed->txtPrompt[1].text);
        const bool was = ed->chkCtl[0].checked;
        ed->click_check(0);
        ed->type_text(TextRef::freq(), "4620125");
        ed->pager_read();
        if (ed->chkCtl[0].checked == was) ++refused;
    };
    ed->pager_write();
    op.on_pump = pump;
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Verify Success!"});
    ASSERT_FALSE(shown_during.empty());
    for (const auto& text : shown_during) EXPECT_EQ(text, typed);
    // Every pump saw its click refused.
    EXPECT_EQ(refused, static_cast<int>(shown_during.size()));
    // The pager got the pre-write image, converted to pager characters.
    EXPECT_EQ(pager_image(), expected_written(before));
    // Of the image only what the write settled changed: the write marker.
    PagerImage expected = before;
    expected[0x3E0] = 1;
    EXPECT_EQ(ed->image, expected);
    EXPECT_EQ(ed->txtPrompt[1].text, typed);

    ed->pager_verify();
    EXPECT_EQ(op.last_text(), "Verify Success!");
}

// Each test above runs once per link, named Lpt or Usb.
INSTANTIATE_TEST_SUITE_P(BothLinks, StationTest, ::testing::Values(LinkType::Lpt, LinkType::Usb),
                         link_name);

// ---- Parallel port only ----------------------------------------------------------------------

class LptStationTest : public StationTest {};

TEST_P(LptStationTest, ReadFailingTheValidityCheckRestoresTheImage) {
    pager().write(0x001, 0x00);  // signature differs from the editor's
    // A capcode byte and a contrast that would show if the read were taken.
    pager().write(0x360, 0x11);
    pager().write(0x0E9, 0x06);
    const PagerImage before = ed->image;
    ed->pager_read();
    EXPECT_EQ(op.texts(),
              (std::vector<std::string>{"Read success!", "The data in this pager is wrong!"}));
    EXPECT_EQ(ed->image, before);
    EXPECT_TRUE(ed->transfer.operation_failed);
    // Nothing is redrawn: the slider still shows the contrast the image keeps.
    EXPECT_EQ(ed->Slider1.value, 4);
    EXPECT_EQ(ed->lblValue.text, "4");
    // The pager's 6 is noted even though the slider was not redrawn to show it.
    EXPECT_EQ(ed->state.PagerSliderValue, 6);
}

TEST_P(LptStationTest, ReadFailingPartWayLeavesTheImageAsItWas) {
    pager().write(0x360, 0x11);
    const PagerImage before = ed->image;
    // The adapter vanishes part-way through the read.
    port->accesses_until_failure = 10000;
    ed->pager_read();
    EXPECT_TRUE(ed->transfer.operation_failed);
    EXPECT_EQ(ed->image, before);
    ASSERT_FALSE(op.shown.empty());
    // rfind with position 0 checks that the message starts with that prefix.
    EXPECT_EQ(op.shown[0].text.rfind("Parallel port error", 0), 0u) << op.shown[0].text;
}

TEST_P(LptStationTest, FailedContrastReadEndsTheWrite) {
    // The pager never acknowledges, so the contrast read that opens a write fails before any byte
    // is written.
    port->pager()->faults.never_ack = true;
    const PagerImage before = pager_image();
    ed->pager_write();
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Read error!"});
    EXPECT_TRUE(ed->transfer.operation_failed);
    // The image and the slider keep their contrast of 4.
    EXPECT_EQ(ed->image[0x0E9], 4);
    EXPECT_EQ(ed->Slider1.value, 4);
    EXPECT_EQ(pager_image(), before);
}

TEST_P(LptStationTest, WriteProgressPassesItsMaximum) {
    ed->pager_write();
    // 1008 is the last page written; the dialog shows values above 1007 as full.
    ASSERT_FALSE(op.progress_values.empty());
    // The dialog's bar keeps its maximum even though the write reports values beyond it.
    EXPECT_EQ(ed->form2.PB1.maximum, 1007);
}

INSTANTIATE_TEST_SUITE_P(Lpt, LptStationTest, ::testing::Values(LinkType::Lpt), link_name);

// ---- USB only ----------------------------------------------------------------------------------

class UsbStationTest : public StationTest {};

// A host that redraws nothing, to see what the write itself does to the contrast byte.
struct BareHost : ProgrammingHost {
    // The image that the operations read and write in place of the editor's.
    PagerImage image{};
    // The last contrast reported through note_pager_contrast.
    std::uint8_t noted = 0;
    PagerImage& edited_image() override { return image; }
    bool gp_band_selected() const override { return false; }
    bool slider_changed() const override { return false; }
    // Fails the test if the USB path ever asks for the slider to take a value.
    void take_pager_contrast(std::uint8_t) override { ADD_FAILURE() << "USB moves no slider"; }
    void note_pager_contrast(std::uint8_t value) override { noted = value; }
    void redraw() override {}
    void apply_band_of_image() override {}
};

TEST_P(UsbStationTest, PagersContrastReplacesOnlyTheLowFourBits) {
    BareHost host;
    host.image = ed->image;
    // The image holds 0x35 and the pager 0x07. Only the low nibble comes from the pager, so 0x37
    // is expected.
    host.image[0x0E9] = 0x35;
    pager().write(0x0E9, 0x07);
    // The operations are built directly over the bare host, with no parallel-port bus, to see the
    // write alone.
    ProgrammingOperations core(LinkType::Usb, host, ed->dialog_operator(), ed->transfer, nullptr,
                               usb.get(), &usb_state);
    // Writes the whole range, 0 to 0x3FF, from the host's image.
    core.tbl_writeall(host.image, 0, 0x3FF);
    ASSERT_FALSE(ed->transfer.operation_failed) << ::testing::PrintToString(op.texts());
    EXPECT_EQ(pager().read(0x0E9), 0x37);
    EXPECT_EQ(host.noted, 0x07);
}

INSTANTIATE_TEST_SUITE_P(Usb, UsbStationTest, ::testing::Values(LinkType::Usb), link_name);

}  // namespace
}  // namespace qrv47::testing
