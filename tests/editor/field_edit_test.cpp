// Every kind of field reaches the image through its window event, and what the tool refuses
// itself never touches the image.
#include <gtest/gtest.h>

#include <memory>

#include "editor/editor.h"
#include "editor/field_edit.h"
#include "scripted_operator.h"

namespace qrv47::editor {
namespace {

class FieldEditTest : public ::testing::Test {
protected:
    void SetUp() override { restart(); }
    void restart() {
        op = qrv47::testing::ScriptedOperator();
        ed = std::make_unique<editor::Editor>(
            op, editor::Editor::Config{LinkType::Lpt, "/nonexistent"});
        ed->start_up();
        op.clear();
    }
    EditOutcome set(const std::string& name, const std::string& value) {
        const FieldDef* f = find_field(name);
        EXPECT_NE(f, nullptr) << name;
        return f ? edit_field(*ed, *f, value) : EditOutcome{EditOutcome::Kind::Refused, {}, {}, {}};
    }
    std::string value(const std::string& name) {
        return decode_field(ed->image, *find_field(name));
    }

    qrv47::testing::ScriptedOperator op;
    std::unique_ptr<editor::Editor> ed;
};

TEST_F(FieldEditTest, EachKindGoesThroughItsEvent) {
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
        {"prompt.5", "  GONE", "  GONE"},   // prompt box
        {"prompt.0", "\"HI\"", "HI"},       // quotes as show prints them
        {"personal.memory", "4KB", "4KB"},  // mail-drop dialog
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
            ASSERT_TRUE(set(c.before, "on").applied());
        }
        const EditOutcome s = set(c.name, c.value);
        EXPECT_EQ(s.kind, EditOutcome::Kind::Applied) << s.explanation();
        EXPECT_EQ(value(c.name), c.shown);
        EXPECT_TRUE(op.shown.empty()) << op.last_text();
        // The dialogs are closed again, and no text box is left holding the focus.
        EXPECT_FALSE(ed->form5.open);
        EXPECT_FALSE(ed->form6.open);
        EXPECT_FALSE(ed->focused().has_value());
    }
}

TEST_F(FieldEditTest, ClickingOnlyWhenTheBoxShowsOtherwise) {
    // Clicking a box that already shows "on" would switch it off.
    ASSERT_TRUE(set("capcode1.enable", "on").applied());
    EXPECT_EQ(value("capcode1.enable"), "on");
    ASSERT_TRUE(set("capcode1.A.enable", "on").applied());
    EXPECT_EQ(value("capcode1.A.enable"), "on");
    ASSERT_TRUE(set("menu.pager-off-disable", "off").applied());
    EXPECT_EQ(value("menu.pager-off-disable"), "off");
}

TEST_F(FieldEditTest, ListSideEffectsAreTheWindows) {
    ASSERT_TRUE(set("band", "400-499MHz").applied());
    EXPECT_EQ(value("frequency"), "4620000");
    ASSERT_TRUE(set("push-key-lamp", "on").applied());
    ASSERT_TRUE(set("rd-key-delete", "on").applied());  // offered once the lamp is on
    EXPECT_EQ(value("rd-key-delete"), "on");
}

TEST_F(FieldEditTest, RussianPromptsAreKeyCodesOfTheirRow) {
    ASSERT_TRUE(set("prompt-language", "Russian").applied());
    ASSERT_TRUE(set("prompt.3", "97 98 99").applied());
    const int cells = find_field("prompt.3")->address + 2;
    EXPECT_EQ(ed->image[cells], 97);
    EXPECT_EQ(ed->image[cells + 2], 99);
    EXPECT_FALSE(set("prompt.3", "97 300").applied());
    EXPECT_FALSE(set("prompt.3", "").applied());
    // The logo stays a Latin text box.
    ASSERT_TRUE(set("prompt.0", "LOGO").applied());
    EXPECT_EQ(value("prompt.0"), "LOGO");
}

TEST_F(FieldEditTest, RefusedByTheToolBeforeAnyEvent) {
    struct Case {
        const char* name;
        const char* value;
        const char* why;
    };
    const Case cases[] = {
        {"polarity", "Sideways", "\"Sideways\" is not in the list (\"Normal\", \"Invert\")"},
        {"band", "4", "is not in the list"},
        {"capcode1.A.display", "Klingon", "is not in the list"},
        {"pll-r", "1", "works this out"},
        {"pll-n", "1", "works this out"},
        {"spacing-code", "2", "works this out"},
        {"synth-marker", "170", "works this out"},
        {"contrast", "9", "the slider goes from 1 to 8"},
        {"contrast", "x", "the slider goes from 1 to 8"},
        {"capcode2.enable", "yes please", "is neither on nor off"},
        {"rd-key-delete", "on",
         "does not offer \"RD Key Delete Enable\" now; set push-key-lamp=on first"},
        {"prompt.1", "ABCDEFGHIJKLMNOPQ", "the box takes at most 16 characters"},
    };
    const PagerImage before = ed->image;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        const EditOutcome s = set(c.name, c.value);
        ASSERT_FALSE(s.applied());
        EXPECT_NE(s.explanation().find(c.why), std::string::npos) << s.explanation();
        EXPECT_EQ(ed->image, before);
    }
    EXPECT_TRUE(op.shown.empty());
}

// The window's own refusals come as its messages with a warning icon.
TEST_F(FieldEditTest, RefusedByTheWindow) {
    const PagerImage before = ed->image;
    const EditOutcome s = set("capcode3", "2097152");
    EXPECT_EQ(s.kind, EditOutcome::Kind::Refused);
    EXPECT_EQ(s.messages,
              std::vector<std::string>{"Please insert a number between 0000007 to 2097151"});
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].text, "Please insert a number between 0000007 to 2097151");
    EXPECT_EQ(op.shown[0].icon, Icon::Warning);
    EXPECT_EQ(ed->image, before);
}

// Where the window shows a message and goes on with the value, the edit is applied and the
// messages come back as warnings; only a box that keeps the old value refuses.
TEST_F(FieldEditTest, WarningsKeepTheValue) {
    struct Case {
        const char* before_name;
        const char* before_value;
        const char* name;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {"battery-high", "1.09V", "battery-med", "1.58V",
         "Waring ! You must let ( Level-High > Level-Med > Level-Low )."},
        {"maildrop1.memory", "3.0KB", "personal.memory", "15KB",
         "The total amount of memory can not exceed 27KB!"},
        {"frequency", "1530100", "band", "929-932MHz", "Channel Spacing Error!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        ASSERT_TRUE(set(c.before_name, c.before_value).applied());
        const EditOutcome s = set(c.name, c.value);
        EXPECT_EQ(s.kind, EditOutcome::Kind::AppliedWithWarnings) << s.explanation();
        EXPECT_EQ(s.messages, std::vector<std::string>{c.message});
    }
}

TEST_F(FieldEditTest, ABoxHoldingTheFocusMustBeMendedFirst) {
    ASSERT_TRUE(set("frequency", "1530100").applied());
    ASSERT_TRUE(set("band", "929-932MHz").applied());
    const EditOutcome held = set("capcode1", "1234");
    EXPECT_EQ(held.kind, EditOutcome::Kind::NotOffered);
    EXPECT_EQ(held.set_first, "frequency");
    // Typing over the box that holds the focus mends it.
    EXPECT_EQ(set("frequency", "9291000").kind, EditOutcome::Kind::Applied);
    EXPECT_EQ(value("frequency"), "9291000");
    EXPECT_EQ(set("capcode1", "1234").kind, EditOutcome::Kind::Applied);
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
}  // namespace qrv47::editor
