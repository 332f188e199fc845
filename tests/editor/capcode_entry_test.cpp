/*
 * Checks the capcode and access-code boxes as an operator types into them and leaves them: which
 * entries are taken, which warnings they raise, where focus stays and which image bytes change.
 * Table-driven cases call restart() so every case starts from the default boxes and an empty
 * message list.
 */
#include "editor_fixture.h"

namespace qrv47::editor::testing {
namespace {

TEST_F(EditorTest, CapcodeEntriesAcceptedAndRefused) {
    const std::string range = "Please insert a number between 0000007 to 2097151";
    struct Case {
        const char* text;
        std::string message;  // empty: accepted
        const char* shown;
    };
    const Case cases[] = {
        {"2097151", "", "2097151"},  {"2097152", range, "1234560"},
        {"7", "", "0000007"},        {"6", range, "1234560"},
        {"-5", range, "1234560"},    {"12ab", "Please insert a numeric!", "1234560"},
        {"100.5", "", "0000100"},    {"101.5", "", "0000102"},  // ties go to even
    };
    for (const Case& c : cases) {
        // A fresh editor makes box 1 show its default "1234560" again, which is what a refused
        // entry falls back to.
        restart();
        enter(TextRef::addr(1), c.text);
        if (c.message.empty()) {
            EXPECT_TRUE(op.shown.empty()) << c.text << ": " << op.last_text();
            EXPECT_FALSE(ed->focused());
        } else {
            ASSERT_EQ(op.texts(), std::vector<std::string>{c.message}) << c.text;
            EXPECT_EQ(op.shown[0].icon, Icon::Warning);
            EXPECT_EQ(*ed->focused(), TextRef::addr(1));
        }
        EXPECT_EQ(ed->txtAddr[1].text, c.shown) << c.text;
        // Even 2097151, the largest accepted number, must leave the enable bit 0x80 of 0x363
        // clear.
        EXPECT_FALSE(ed->chkCtl[11].checked) << "the enable bit is not the number's";
        EXPECT_EQ(ed->image[0x363] & 0x80, 0);
    }
}

TEST_F(EditorTest, CapcodeMaximumStoredBelowTheEnableBit) {
    // 2097151 is 0x1FFFFF, so 0x360 gets 0x1F beside the enable bit 0x80 that box 0's checked
    // chkCtl[10] already holds.
    enter(TextRef::addr(0), "2097151");
    EXPECT_EQ(ed->image[0x360], 0x80 | 0x1F);
    EXPECT_EQ(ed->image[0x361], 0xFF);
    EXPECT_EQ(ed->image[0x362], 0xFF);
    EXPECT_TRUE(ed->chkCtl[10].checked);
}

TEST_F(EditorTest, EmptyCapcodeEntryChangesNothing) {
    const PagerImage before = ed->image;
    // Focusing empties the box; leaving it still empty restores the shown default and writes
    // nothing.
    ed->focus(TextRef::addr(2));
    EXPECT_EQ(ed->txtAddr[2].text, "");
    ed->focus_background();
    EXPECT_EQ(ed->image, before);
    EXPECT_EQ(ed->txtAddr[2].text, "1234561");
}

TEST_F(EditorTest, AccessCodeIsStoredAsItIsTyped) {
    ed->focus(TextRef::pass());
    EXPECT_EQ(ed->txtPass.text, "");
    const char* expect[] = {"0004", "0043", "0432", "4321"};
    std::string typed;
    // Each key is stored on release with the digits right-aligned across 0x37C..0x37F, e.g. after
    // "43" the bytes read 0, 0, 4, 3.
    for (int i = 0; i < 4; ++i) {
        const char key = "4321"[i];
        ed->key_pressed(TextRef::pass(), key);
        ed->txtPass.text += key;
        ed->key_released(TextRef::pass(), key);
        std::string stored;
        for (int a = 0x37C; a <= 0x37F; ++a) stored += std::to_string(ed->image[a]);
        EXPECT_EQ(stored, expect[i]);
    }
    ed->focus_background();
    EXPECT_EQ(ed->txtPass.text, "4321");
}

TEST_F(EditorTest, ShortAccessCodeIsShownZeroPadded) {
    enter(TextRef::pass(), "7");
    EXPECT_TRUE(op.shown.empty());
    EXPECT_EQ(ed->txtPass.text, "0007");
    EXPECT_EQ(ed->image[0x37F], 7);
}

TEST_F(EditorTest, AccessCodeRefusals) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"12345", "Please insert a number between 0000 to 9999"},
        {"-1", "Please insert a number between 0000 to 9999"},
        {"12a", "Please insert a decimal numeric!"},
        {"1.5", "Please insert a decimal numeric!"},
        {"1e2", "Please insert a decimal numeric!"},
    };
    for (const Case& c : cases) {
        restart();
        ed->focus(TextRef::pass());
        // Paste the whole text at once so only the final text is judged.
        ed->txtPass.text = c.text;
        // The released key is not appended; it only makes the window judge the text already in the
        // box.
        ed->key_released(TextRef::pass(), 'x');
        ASSERT_EQ(op.texts(), std::vector<std::string>{c.message}) << c.text;
        // A refusal puts back the default access code, whose first digit is also the byte at
        // 0x37C.
        EXPECT_EQ(ed->txtPass.text, "6183");
        EXPECT_EQ(ed->image[0x37C], 6);
        EXPECT_EQ(*ed->focused(), TextRef::pass());
    }
}

}  // namespace
}  // namespace qrv47::editor::testing
