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
        return f ? edit_field(*ed, *f, value)
                 : EditOutcome{EditOutcome::Kind::Refused, {}, {}, {}, {}};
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
        {"read-time-out", "#3", "30 sec"},            // Cbo by position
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
        {"polarity", "Sideways",
         "\"Sideways\" is not in the list (\"Normal\", \"Invert\"; or #0-#1"},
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

// A value names an entry by its caption, by the number in its caption where that is
// unambiguous, or by its position only when written "#N": a bare number is never a position.
TEST(FindEntry, CaptionThenItsNumberThenExplicitPosition) {
    using E = std::vector<std::string_view>;
    const E baud{"2400 bps", " 512 bps", "1200 bps"};
    const E reminder{"Disable", "2 minutes", "10 minutes", "60 minutes"};
    const E memory{"3KB", "4KB", "5KB", "6KB", "7KB", "8KB"};
    const E drop_memory{"0.5KB", "1.0KB", "1.5KB"};
    const E volts{"1.58V", "1.53V", "1.14V"};
    const E bands{"130-180MHz", "130-180MHz-GP(RoHS)", "400-499MHz", "929-932MHz"};
    const E history{"1", "0"};
    struct Case {
        const E* entries;
        const char* value;
        std::optional<int> entry;
    };
    const Case cases[] = {
        {&baud, " 512 bps", 1},       // exactly
        {&baud, "512 bps", 1},        // padding ignored
        {&baud, "1200 BPS", 2},       // letter case ignored
        {&baud, "512bps", 1},         // spaces ignored
        {&baud, "512", 1},            // the caption's number
        {&baud, "0", std::nullopt},   // not a position
        {&baud, "#0", 0},             // a position
        {&baud, "#3", std::nullopt},  // past the end
        {&baud, "-1", std::nullopt},
        {&baud, "#-1", std::nullopt},
        {&reminder, "2", 1},  // "2 minutes", not the third entry
        {&reminder, "10", 2},
        {&memory, "4", 1},       // "4KB", not 7 KB
        {&drop_memory, "1", 1},  // "1.0KB": numbers compare by value
        {&drop_memory, "1.50", 2},
        {&volts, "1.14", 2},
        {&volts, "1.14 V", 2},
        {&bands, "400", 2},
        {&bands, "130", std::nullopt},  // two bands start at 130
        {&bands, "929-932mhz", 3},
        {&history, "0", 1},  // a caption that is a number wins
        {&reminder, "1.", std::nullopt},
        {&reminder, "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(find_entry(*c.entries, c.value), c.entry);
    }
}

TEST(FrequencyDigits, MegahertzBecomeSevenDigitsOf100Hz) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"146.5200MHz", "1465200"},
        {"146.52 mhz", "1465200"},
        {"929.0125MHz", "9290125"},
        {"153MHz", "1530000"},
        {"146.52005MHz", std::nullopt},  // not whole 100 Hz
        {"1465200", std::nullopt},
        {"MHz", std::nullopt},
        {"1.2.3MHz", std::nullopt},
        // Without the unit: a number with a point below 1000 is megahertz.
        {"152.24", "1522400"},
        {"999.9999", "9999999"},
        {"1000.0", std::nullopt},
        {"1465200.0", std::nullopt},
        {"152.240001", std::nullopt},
    };
    for (const auto& [value, digits] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(frequency_digits(value), digits);
    }
}

TEST_F(FieldEditTest, FrequencyInMegahertz) {
    EXPECT_EQ(set("frequency", "153.0100MHz").kind, EditOutcome::Kind::Applied);
    EXPECT_EQ(value("frequency"), "1530100");
}

// Prompt text comes as UTF-8 and is stored one byte per character; the length byte counts
// characters, and a character the PC set has not is refused, naming it.
TEST_F(FieldEditTest, PromptTextIsStoredAsPcCharacters) {
    const int record = find_field("prompt.3")->address;
    ASSERT_EQ(set("prompt.3", "Men\xC3\xBC \xE2\x82\xAC").kind, EditOutcome::Kind::Applied);
    EXPECT_EQ(ed->image[record + 1], 6);
    EXPECT_EQ(ed->image[record + 2 + 3], 0xFC);
    EXPECT_EQ(ed->image[record + 2 + 5], 0x80);
    const PagerImage before = ed->image;
    const std::pair<const char*, const char*> refused[] = {
        {"\xD0\x96"
         "AB\xE2\x82\xAC",
         "\"\xD0\x96\" (U+0416) is not a character"},
        {"Gr\xFC\xDF"
         "e",
         "not valid UTF-8"},
        // Only printable characters: a control character would reach every terminal that
        // prints the prompt, and the pager cannot show it.
        {"\x1B]0;TITLE\x07", "U+001B is a control character"},
        {"A\tB", "U+0009 is a control character"},
        {"A\nB", "U+000A is a control character"},
        {"A\x7F", "U+007F is a control character"},
        {"A\xC2\x9D", "U+009D is a control character"},
        // 17 characters are 19 bytes of UTF-8 but fit the 21-character box...
    };
    for (const auto& [text, why] : refused) {
        SCOPED_TRACE(text);
        const EditOutcome s = set("prompt.3", text);
        EXPECT_EQ(s.kind, EditOutcome::Kind::Refused);
        EXPECT_NE(s.explanation().find(why), std::string::npos) << s.explanation();
        EXPECT_EQ(ed->image, before);
    }
    // ...and the limit counts characters, not bytes: 16 umlauts fill the 16-character box.
    std::string sixteen;
    for (int k = 0; k < 16; ++k) sixteen += "\xC3\x9C";
    EXPECT_TRUE(set("prompt.1", sixteen).applied()) << set("prompt.1", sixteen).explanation();
}

// The window's own typing goes through the same conversion.
TEST_F(FieldEditTest, TheWindowsUnicodeTypingRefusesWhatTheSetHasNot) {
    const TextRef box = TextRef::prompt(4);
    EXPECT_FALSE(ed->type_unicode(box, "\xD0\x96"));
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_NE(op.shown[0].text.find("U+0416"), std::string::npos);
    EXPECT_TRUE(ed->type_unicode(box, "\xC3\x84"));
    EXPECT_EQ(ed->txtPrompt[4].text.back(), '\xC4');
    // Pasted text with a control character in it is refused whole.
    const std::string kept = ed->txtPrompt[4].text;
    for (const char* pasted : {"AB\tC", "\x1B[2J", "A\rB", "L\nF", "\x07"}) {
        SCOPED_TRACE(pasted);
        op.shown.clear();
        EXPECT_FALSE(ed->type_unicode(box, pasted));
        ASSERT_EQ(op.shown.size(), 1u);
        EXPECT_NE(op.shown[0].text.find("is a control character"), std::string::npos);
        EXPECT_EQ(ed->txtPrompt[4].text, kept);
    }
}

// A value is one line of UTF-8 text whatever it sets: a control character or bytes that are
// not UTF-8 are refused before any event, named and escaped, so a CR is never Enter (which
// took "12" of "12\r34" as the capcode) and nothing the window would say is said.
TEST_F(FieldEditTest, AValueThatIsNotOneLineOfTextIsRefusedBeforeAnyEvent) {
    const struct {
        std::string value;
        TextFault::Kind kind;
        std::size_t character;
        std::string shown;
    } values[] = {
        {"12\r34", TextFault::Kind::Control, 3, "\"12\\r34\""},
        {std::string("12") + '\0' + "34", TextFault::Kind::Control, 3, "\"12\\x0034\""},
        {"\x1B[2J", TextFault::Kind::Control, 1, "\"\\x1B[2J\""},
        {"on\n", TextFault::Kind::Control, 3, "\"on\\n\""},
        {"\xFF\xFE", TextFault::Kind::NotUtf8, 1, "\"\\xFF\\xFE\""},
        {"\xC3\xA4\xC3", TextFault::Kind::NotUtf8, 2, "\"\xC3\xA4\\xC3\""},
    };
    const PagerImage before = ed->image;
    for (const char* name : {"capcode1", "frequency", "access-code", "prompt.1", "baud",
                             "capcode1.enable", "capcode2.A.enable", "contrast"}) {
        for (const auto& v : values) {
            SCOPED_TRACE(std::string(name) + " " + v.shown);
            const EditOutcome o = set(name, v.value);
            EXPECT_EQ(o.kind, EditOutcome::Kind::Refused);
            ASSERT_TRUE(o.bad_text);
            EXPECT_EQ(o.bad_text->kind, v.kind);
            EXPECT_EQ(o.bad_text->character, v.character);
            ASSERT_EQ(o.messages.size(), 1u);
            EXPECT_NE(o.messages[0].find(" in the value " + v.shown), std::string::npos)
                << o.messages[0];
            EXPECT_EQ(ed->image, before);
            EXPECT_TRUE(op.shown.empty()) << op.shown.front().text;
            EXPECT_FALSE(ed->focused());
        }
    }
    // Text the check passes goes on to the field's own rules.
    EXPECT_FALSE(set("capcode1", "12 34").bad_text);
    EXPECT_TRUE(set("prompt.1", "Men\xC3\xBC").applied());
}

// The typing door itself: text with a C0 control or DEL is not typed at all, whoever types it.
TEST_F(FieldEditTest, TypedTextWithAControlCharacterIsNotTyped) {
    const PagerImage before = ed->image;
    const std::string shown = ed->txtAddr[0].text;
    ed->type_text(TextRef::addr(0), "12\r34");
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_NE(op.shown[0].text.find("U+000D is a control character (CR, character 3) in the text"),
              std::string::npos)
        << op.shown[0].text;
    EXPECT_FALSE(ed->focused());
    EXPECT_EQ(ed->txtAddr[0].text, shown);
    EXPECT_EQ(ed->image, before);
}

// One bad character in a number is one message: the box refuses it once and the rest of the
// value is not typed over the value it went back to (which gave one message a character).
// (The access-code box stores each key as it is typed, so its bad character comes first.)
TEST_F(FieldEditTest, OneBadCharacterInANumberIsOneMessage) {
    for (const auto& [name, value] :
         {std::pair<const char*, const char*>{"access-code", "x23456789012345678901"},
          {"frequency", "1530x10012345678901234567890"},
          {"capcode1", "12x456789012345678901"}}) {
        SCOPED_TRACE(name);
        const PagerImage before = ed->image;
        const EditOutcome o = set(name, value);
        EXPECT_EQ(o.kind, EditOutcome::Kind::Refused);
        EXPECT_EQ(o.messages.size(), 1u) << o.explanation();
        EXPECT_EQ(ed->image, before);
        restart();
    }
}

TEST_F(FieldEditTest, RussianPromptsTakeOnlyTheKeyboardsCodes) {
    ASSERT_TRUE(set("prompt-language", "Russian").applied());
    const PagerImage before = ed->image;
    for (const char* codes : {"94", "31", "127", "200", "1"}) {
        SCOPED_TRACE(codes);
        EXPECT_EQ(set("prompt.2", std::string("65 ") + codes).kind, EditOutcome::Kind::Refused);
        EXPECT_EQ(ed->image, before);
    }
    // The view-model itself ignores a code the keyboard has not, whatever sends it.
    ed->click_cell(0);
    ed->russian_key(94);
    EXPECT_EQ(ed->image, before);
    EXPECT_TRUE(set("prompt.2", "0 32 93 95 126").applied());
}

TEST_F(FieldEditTest, EditsAreOrderedSoTheWindowTakesThem) {
    auto names = [](const std::vector<FieldEdit>& edits) {
        std::vector<std::string> n;
        for (const FieldEdit& e : edits) n.push_back(std::string(e.field->name) + "=" + e.value);
        return n;
    };
    auto edits = [](std::initializer_list<std::pair<const char*, const char*>> list) {
        std::vector<FieldEdit> out;
        for (const auto& [n, v] : list) out.push_back({find_field(n), v});
        return out;
    };
    EXPECT_EQ(names(in_safe_order(*ed, edits({{"alert-tone", "Vibration"},
                                              {"frequency", "4620125"},
                                              {"menu.set-alert-disable", "on"},
                                              {"band", "400"}}))),
              (std::vector<std::string>{"band=400", "menu.set-alert-disable=on",
                                        "alert-tone=Vibration", "frequency=4620125"}));
    // Raising all three levels: the high one first, so no step is out of order.
    const auto battery = in_safe_order(
        *ed,
        edits({{"battery-low", "1.43V"}, {"battery-med", "1.48V"}, {"battery-high", "1.58V"}}));
    EXPECT_EQ(names(battery), (std::vector<std::string>{"battery-high=1.58V", "battery-med=1.48V",
                                                        "battery-low=1.43V"}));
    for (const FieldEdit& e : battery)
        EXPECT_EQ(edit_field(*ed, *e.field, e.value).kind, EditOutcome::Kind::Applied);
}

}  // namespace
}  // namespace qrv47::editor
