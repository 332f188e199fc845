// Nothing lost: the modified mark, the question before unsaved changes are discarded, the
// entry being typed committed by a save, and a table another program changed meanwhile.
#include <fstream>
#include <iterator>

#include "editor/field_edit.h"
#include "editor_fixture.h"
#include "image/capcode.h"
#include "tablefile/table_file.h"

namespace qrv47::editor::testing {
namespace {

std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class UnsavedChangesTest : public EditorTest {
protected:
    std::string save_as(const std::string& name) {
        op.files.push_back(path(name));
        ed->file_save_as();
        return path(name);
    }
};

TEST_F(UnsavedChangesTest, ModifiedWhileTheImageDiffersFromTheSavedOne) {
    EXPECT_FALSE(ed->modified());
    EXPECT_EQ(ed->window_title(), "Morvane QRV47B V05.00[*]");
    const std::string before = ed->txtAddr[0].text;
    enter(TextRef::addr(0), "42");
    EXPECT_TRUE(ed->modified());
    // Typing the old value back undoes the edit: nothing is left to save.
    enter(TextRef::addr(0), before);
    EXPECT_FALSE(ed->modified());
    enter(TextRef::addr(0), "43");
    const std::string file = save_as("a.tbl");
    EXPECT_FALSE(ed->modified());
    EXPECT_EQ(ed->window_title(), "Morvane QRV47B V05.00 - [" + file + "][*]");
    EXPECT_TRUE(op.shown.empty()) << op.last_text();
}

TEST_F(UnsavedChangesTest, SimulatedLinkIsNamedInTheTitle) {
    Editor simulated(op, Editor::Config{LinkType::Usb, folder, true});
    simulated.start_up();
    EXPECT_EQ(simulated.window_title(), "Morvane USB QRV47B V05.00[*] - SIMULATED");
}

// File>Open and closing the window ask before unsaved changes go; each answer does what it says.
TEST_F(UnsavedChangesTest, EachAnswerToTheQuestionBeforeDiscarding) {
    struct Case {
        const char* what;
        SaveChoice answer;
        bool goes_on;
        bool saved;
    };
    const Case cases[] = {
        {"cancel", SaveChoice::Cancel, false, false},
        {"discard", SaveChoice::Discard, true, false},
        {"save", SaveChoice::Save, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        enter(TextRef::addr(0), "1000008");
        op.clear();
        op.save_answers.push_back(c.answer);
        EXPECT_EQ(ed->confirm_discard(), c.goes_on);
        EXPECT_EQ(op.texts(),
                  std::vector<std::string>{"Save changes to " + path("default.tbl") + "?"});
        EXPECT_EQ(std::filesystem::exists(path("default.tbl")), c.saved);
        EXPECT_EQ(ed->modified(), !c.saved);

        // File>Open: the file dialog comes only after an answer that goes on.
        restart();
        enter(TextRef::addr(0), "1000008");
        op.save_answers.push_back(c.answer);
        op.files.push_back(std::nullopt);
        ed->file_open();
        EXPECT_EQ(op.file_requests.size(), c.goes_on ? 1u : 0u);
    }
}

TEST_F(UnsavedChangesTest, NoQuestionWithoutChangesOrWhenTheSaveFails) {
    EXPECT_TRUE(ed->confirm_discard());
    EXPECT_TRUE(op.shown.empty());
    // A save that does not happen (the name is asked for and the dialog cancelled) keeps the
    // window and its changes.
    op.files.push_back(std::nullopt);
    ed->file_open();  // nothing modified: straight to the dialog
    EXPECT_EQ(op.file_requests.size(), 1u);
    enter(TextRef::addr(0), "1000008");
    ed->state.current_file.clear();
    op.save_answers.push_back(SaveChoice::Save);
    op.files.push_back(std::nullopt);
    EXPECT_FALSE(ed->confirm_discard());
    EXPECT_TRUE(ed->modified());
}

TEST_F(UnsavedChangesTest, SaveCommitsTheEntryBeingTyped) {
    for (const bool save_as_dialog : {false, true}) {
        SCOPED_TRACE(save_as_dialog ? "Save As" : "Save");
        restart();
        ed->type_text(TextRef::addr(0), "1000008");  // still in the box
        const std::string file = save_as_dialog ? save_as("typed.tbl") : path("default.tbl");
        if (!save_as_dialog) ed->file_save();
        const auto bytes = read_bytes(file);
        ASSERT_EQ(bytes.size(), kImageSize);
        PagerImage saved{};
        std::copy(bytes.begin(), bytes.end(), saved.begin());
        EXPECT_EQ(read_capcode_value(saved, 0), 1000008u);
        EXPECT_FALSE(ed->focused().has_value());
        EXPECT_FALSE(ed->modified());
    }
    // An entry the box refuses stops the save; the box keeps the focus.
    restart();
    ed->type_text(TextRef::addr(0), "3");
    ed->file_save();
    EXPECT_EQ(op.texts(),
              std::vector<std::string>{"Please insert a number between 0000007 to 2097151"});
    EXPECT_FALSE(std::filesystem::exists(path("default.tbl")));
    EXPECT_EQ(ed->focused(), TextRef::addr(0));
}

TEST_F(UnsavedChangesTest, TableChangedByAnotherProgramIsAskedAboutBeforeSaving) {
    const std::string file = save_as("shared.tbl");
    enter(TextRef::addr(0), "1000008");
    // Another program stores its own capcode in the same table.
    PagerImage theirs = ed->image;
    theirs[0x362] = 0x11;
    ASSERT_TRUE(write_table_file(file, theirs, nullptr));
    const std::string question = "The [" + file +
                                 "] has been changed by another program since it was opened or "
                                 "saved here.\r\nOverwrite it with the window's data?";
    op.clear();
    op.answers.push_back(false);
    ed->file_save();
    EXPECT_EQ(op.texts(), std::vector<std::string>{question});
    EXPECT_EQ(read_bytes(file)[0x362], 0x11);
    EXPECT_TRUE(ed->modified());

    op.clear();
    op.answers.push_back(true);
    ed->file_save();
    EXPECT_EQ(op.texts(), std::vector<std::string>{question});
    EXPECT_EQ(read_bytes(file)[0x362], ed->image[0x362]);
    EXPECT_NE(ed->image[0x362], 0x11);

    // Rewritten with the same bytes (a save that changed nothing): no question.
    ASSERT_TRUE(write_table_file(file, ed->image, nullptr));
    op.clear();
    ed->file_save();
    EXPECT_TRUE(op.shown.empty()) << op.last_text();
}

// Megahertz as qrv47ctl takes them; whole numbers stay units of 100 Hz.
TEST_F(UnsavedChangesTest, FrequencyBoxTakesMegahertz) {
    const std::pair<const char*, const char*> cases[] = {
        {"152.24", "1522400"},
        {"152.2400MHz", "1522400"},
        {"152.24 mhz", "1522400"},
        {"1522400", "1522400"},
    };
    for (const auto& [typed, shown] : cases) {
        SCOPED_TRACE(typed);
        restart();
        enter(TextRef::freq(), typed);
        EXPECT_TRUE(op.shown.empty()) << op.last_text();
        EXPECT_EQ(ed->txtFreq.text, shown);
        EXPECT_FALSE(ed->state.FrequencyErrorFlag);
    }
    // A value with a point from 1000 up is not megahertz: out of the band as before.
    restart();
    enter(TextRef::freq(), "1522.4");
    EXPECT_EQ(op.shown.size(), 1u);
    EXPECT_TRUE(ed->state.FrequencyErrorFlag);
}

}  // namespace
}  // namespace qrv47::editor::testing
