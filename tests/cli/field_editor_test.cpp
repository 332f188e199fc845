// Every kind of field reaches the image through its window event, and what the tool refuses
// itself never touches the image.
#include <gtest/gtest.h>

#include <memory>

#include "cli/field_dump.h"
#include "cli/field_editor.h"
#include "editor/editor.h"
#include "scripted_operator.h"

namespace qrv47::cli {
namespace {

class FieldEditorTest : public ::testing::Test {
protected:
    void SetUp() override { restart(); }
    void restart() {
        op = qrv47::testing::ScriptedOperator();
        ed = std::make_unique<editor::Editor>(
            op, editor::Editor::Config{LinkType::Lpt, "/nonexistent"});
        ed->start_up();
        op.clear();
    }
    Status set(const std::string& name, const std::string& value) {
        const FieldDef* f = find_field(name);
        EXPECT_NE(f, nullptr) << name;
        return f ? apply_edit(*ed, *f, value) : Status::error("no field");
    }
    std::string value(const std::string& name) { return field_value(*ed, *find_field(name)); }

    qrv47::testing::ScriptedOperator op;
    std::unique_ptr<editor::Editor> ed;
};

TEST_F(FieldEditorTest, EachKindGoesThroughItsEvent) {
    struct Case {
        const char* name;
        const char* value;
        const char* shown;             // show's value afterwards
        const char* before = nullptr;  // an edit that must come first
    };
    const Case cases[] = {
        {"capcode1.enable", "off", "off"},            // Chk
        {"frequency-modification", "off", "off"},     // ChkN
        {"polarity", "Invert", "Invert"},             // Cbo
        {"read-time-out", "3", "30 sec"},             // Cbo by index
        {"baud", "512 BPS", " 512 bps"},              // CboBaud, caption unpadded
        {"logo-font", "German", "German"},            // Lng: logo font list
        {"prompt-language", "Spainish", "Spainish"},  // Lng: language list
        {"capcode2.C.enable", "off", "off"},          // function-bit dialog
        {"capcode3.D.priority", "on", "on"},
        {"capcode4.A.display", "Ideo", "Ideo"},
        {"capcode1.B.type", "Mail Drop 5", "Mail Drop 5"},
        {"capcode6.type", "Group", "Group"},   // main window's type list
        {"capcode4", "77", "0000077"},         // capcode box
        {"frequency", "1530100", "1530100"},   // frequency box
        {"access-code", "907", "0907"},        // access-code box
        {"band", "929-932MHz", "929-932MHz"},  // band list
        {"alert-tone", "Vibration", "Vibration", "menu.set-alert-disable"},
        {"menu.zoom-in-disable", "on", "on"},  // menu item box
        {"sequential-lockout", "60 seconds", "60 seconds"},
        {"out-of-service", "5 min", "5 min"},
        {"battery-high", "1.43V", "1.43V"},
        {"prompt.5", "  GONE", "\"  GONE\""},  // prompt box
        {"prompt.0", "\"HI\"", "\"HI\""},      // quotes as show prints them
        {"personal.memory", "4KB", "4KB"},     // mail-drop dialog
        {"maildrop4.memory", "1.0KB", "1.0KB"},
        {"maildropE.history", "2", "2"},
        {"personal.alert", "continuos", "continuos"},
        {"maildrop2.alert", "Beep", "Beep"},
        {"contrast", "7", "7"},  // slider
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        if (c.before) {
            ASSERT_TRUE(set(c.before, "on").is_ok());
        }
        const Status s = set(c.name, c.value);
        EXPECT_TRUE(s.is_ok()) << s.message();
        EXPECT_EQ(value(c.name), c.shown);
        EXPECT_TRUE(op.shown.empty()) << op.last_text();
        // The dialogs are closed again, and no text box is left holding the focus.
        EXPECT_FALSE(ed->form5.open);
        EXPECT_FALSE(ed->form6.open);
        EXPECT_FALSE(ed->focused().has_value());
    }
}

TEST_F(FieldEditorTest, ClickingOnlyWhenTheBoxShowsOtherwise) {
    // Clicking a box that already shows "on" would switch it off.
    ASSERT_TRUE(set("capcode1.enable", "on").is_ok());
    EXPECT_EQ(value("capcode1.enable"), "on");
    ASSERT_TRUE(set("capcode1.A.enable", "on").is_ok());
    EXPECT_EQ(value("capcode1.A.enable"), "on");
    ASSERT_TRUE(set("menu.pager-off-disable", "off").is_ok());
    EXPECT_EQ(value("menu.pager-off-disable"), "off");
}

TEST_F(FieldEditorTest, ListSideEffectsAreTheWindows) {
    ASSERT_TRUE(set("band", "400-499MHz").is_ok());
    EXPECT_EQ(value("frequency"), "4620000");
    ASSERT_TRUE(set("push-key-lamp", "on").is_ok());
    ASSERT_TRUE(set("rd-key-delete", "on").is_ok());  // offered once the lamp is on
    EXPECT_EQ(value("rd-key-delete"), "on");
}

TEST_F(FieldEditorTest, RussianPromptsAreKeyCodesOfTheirRow) {
    ASSERT_TRUE(set("prompt-language", "Russian").is_ok());
    ASSERT_TRUE(set("prompt.3", "97 98 99").is_ok());
    EXPECT_EQ(value("prompt.3").substr(0, 9), "97 98 99 ");
    EXPECT_FALSE(set("prompt.3", "97 300").is_ok());
    EXPECT_FALSE(set("prompt.3", "").is_ok());
    // The logo stays a Latin text box.
    ASSERT_TRUE(set("prompt.0", "LOGO").is_ok());
    EXPECT_EQ(value("prompt.0"), "\"LOGO\"");
}

TEST_F(FieldEditorTest, RefusedByTheToolBeforeAnyEvent) {
    struct Case {
        const char* name;
        const char* value;
        const char* why;
    };
    const Case cases[] = {
        {"polarity", "Sideways", "polarity: \"Sideways\" is not in the list"},
        {"band", "4", "is not in the list"},
        {"capcode1.A.display", "Klingon", "is not in the list"},
        {"pll-r", "1", "works this out"},
        {"pll-n", "1", "works this out"},
        {"spacing-code", "2", "works this out"},
        {"synth-marker", "170", "works this out"},
        {"contrast", "9", "the slider goes from 1 to 8"},
        {"contrast", "x", "the slider goes from 1 to 8"},
        {"capcode2.enable", "yes please", "is neither on nor off"},
        {"rd-key-delete", "on", "does not offer \"RD Key Delete Enable\" now"},
        {"prompt.1", "ABCDEFGHIJKLMNOPQ", "the box takes at most 16 characters"},
    };
    const PagerImage before = ed->image;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const Status s = set(c.name, c.value);
        ASSERT_FALSE(s.is_ok());
        EXPECT_NE(s.message().find(c.why), std::string::npos) << s.message();
        EXPECT_EQ(ed->image, before);
    }
    EXPECT_TRUE(op.shown.empty());
}

// The window's own refusals come as its messages with a warning icon.
TEST_F(FieldEditorTest, RefusedByTheWindow) {
    const PagerImage before = ed->image;
    ASSERT_TRUE(set("capcode3", "2097152").is_ok());
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].text, "Please insert a number between 0000007 to 2097151");
    EXPECT_EQ(op.shown[0].icon, Icon::Warning);
    EXPECT_EQ(ed->image, before);
}

TEST(FindEntry, CaptionThenLooserCaptionThenIndex) {
    const std::vector<std::string_view> baud{"2400 bps", " 512 bps", "1200 bps"};
    EXPECT_EQ(find_entry(baud, " 512 bps"), 1);
    EXPECT_EQ(find_entry(baud, "512 bps"), 1);
    EXPECT_EQ(find_entry(baud, "1200 BPS"), 2);
    EXPECT_EQ(find_entry(baud, "0"), 0);
    EXPECT_EQ(find_entry(baud, "3"), std::nullopt);
    EXPECT_EQ(find_entry(baud, "-1"), std::nullopt);
    EXPECT_EQ(find_entry(baud, "1200"), std::nullopt);
    // A caption that is a number wins over the index it would also be.
    const std::vector<std::string_view> history{"1", "0"};
    EXPECT_EQ(find_entry(history, "0"), 1);
}

TEST(ToPcCharacters, Utf8FromATerminalBecomesLatin1) {
    EXPECT_EQ(to_pc_characters("Gr\xC3\xBC\xC3\x9F"
                               "e"),
              "Gr\xFC\xDF"
              "e");
    EXPECT_EQ(to_pc_characters("\xC2\xAF"), "\xAF");
    EXPECT_EQ(to_pc_characters("plain"), "plain");
    // Already single-byte, or beyond Latin-1: taken byte for byte.
    EXPECT_EQ(to_pc_characters("\xFC\xDF"), "\xFC\xDF");
    EXPECT_EQ(to_pc_characters("\xE2\x82\xAC"), "\xE2\x82\xAC");
}

}  // namespace
}  // namespace qrv47::cli
