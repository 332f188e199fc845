/*
 * Tests the prompt editor by typing into the prompt boxes, moving the focus to commit, and reading
 * each record back from the image. A record holds a leading-space count in the low nibble of its
 * first byte, a length byte, and then the text. Alignment pads the text to the box limit, and the
 * box limit depends on the font and the language. Selecting a language or a logo font rewrites
 * image bytes and box limits. Russian prompts are edited cell by cell through an on-screen
 * keyboard whose cursor is kept by the editor.
 */
#include "editor_fixture.h"
#include "image/default_tables.h"

namespace qrv47::editor::testing {
namespace {

constexpr int kNoPages = 1;     // 0x114, large
constexpr int kUpOrEscape = 2;  // 0x128, small

// The byte at address + 1 holds the text length, and the text starts two bytes past the record's
// address.
std::string record_text(const PagerImage& img, int address) {
    return std::string(img.begin() + address + 2, img.begin() + address + 2 + img[address + 1]);
}

TEST_F(EditorTest, PromptCommitStoresLeadingSpacesLengthAndText) {
    struct Case {
        const char* typed;
        int lead, length;
        std::string text;
    };
    // At most 15 leading spaces are counted in the nibble, and trailing spaces are dropped. An
    // empty or all-space entry is stored as one space of length 1.
    const Case cases[] = {
        {"  HELLO", 2, 5, "HELLO"},
        {"                    A", 15, 6, "     A"},  // 20 spaces: 15 counted, 5 kept as text
        {"", 0, 1, " "},
        {"  ", 2, 1, " "},
        {"AB  ", 0, 2, "AB"},
    };
    for (const Case& c : cases) {
        ed->focus(TextRef::prompt(kUpOrEscape));
        ed->txtPrompt[kUpOrEscape].text = c.typed;
        ed->focus_background();
        const int a = 0x128;
        EXPECT_EQ(ed->image[a] & 0x0F, c.lead) << c.typed;
        EXPECT_EQ(ed->image[a] & 0xF0, 0x40) << "upper attribute bits kept";
        EXPECT_EQ(ed->image[a + 1], c.length) << c.typed;
        EXPECT_EQ(record_text(ed->image, a), c.text) << c.typed;
        // The box is rewritten from what was stored, so the counted spaces and the text's own
        // spaces are joined again.
        EXPECT_EQ(ed->txtPrompt[kUpOrEscape].text, std::string(c.lead, ' ') + c.text);
    }
    EXPECT_TRUE(op.shown.empty());
}

TEST_F(EditorTest, NineteenCharactersAreRefused) {
    const PagerImage before = ed->image;
    ed->focus(TextRef::prompt(kUpOrEscape));
    ed->txtPrompt[kUpOrEscape].text = "  ABCDEFGHIJKLMNOPQRS";  // 19 after the spaces
    ed->focus_background();
    EXPECT_EQ(op.texts(),
              std::vector<std::string>{"Can not exceed 18 characters exclude left space!"});
    // A refused entry writes nothing and keeps the focus on the box so the text can be corrected.
    EXPECT_EQ(ed->image, before);
    EXPECT_EQ(*ed->focused(), TextRef::prompt(kUpOrEscape));
}

TEST_F(EditorTest, TypingStopsAtTheBoxLimit) {
    EXPECT_EQ(ed->txtPrompt[kNoPages].max_length, 16);
    EXPECT_TRUE(ed->txtPrompt[kNoPages].bold);
    EXPECT_EQ(ed->txtPrompt[kNoPages].width_spaces, 17);
    EXPECT_EQ(ed->txtPrompt[kUpOrEscape].max_length, 21);
    EXPECT_EQ(ed->lblPrompt[kNoPages].tooltip, " Large Font ( Less than 17 characters ) ");
    EXPECT_EQ(ed->lblPrompt[kUpOrEscape].tooltip, " Small Font ( Less than 19 characters ) ");
    ed->focus(TextRef::prompt(kNoPages));
    ed->txtPrompt[kNoPages].text.clear();
    // Typing stops at the large box's limit of 16, so Q through Z are lost.
    ed->type_text(TextRef::prompt(kNoPages), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    EXPECT_EQ(ed->txtPrompt[kNoPages].text, "ABCDEFGHIJKLMNOP");
    // Enter commits the text the same way a focus change does, and leaves no box focused.
    ed->press_enter(TextRef::prompt(kNoPages));
    EXPECT_FALSE(ed->focused());
    EXPECT_EQ(record_text(ed->image, 0x114), "ABCDEFGHIJKLMNOP");
}

TEST_F(EditorTest, AlignmentUsesTheBoxLimit) {
    struct Case {
        int prompt;
        Align align;
        int spaces;
    };
    const Case cases[] = {{kNoPages, Align::Center, 7},
                          {kUpOrEscape, Align::Center, 9},
                          {kNoPages, Align::Right, 14},
                          {kUpOrEscape, Align::Right, 19},
                          {kUpOrEscape, Align::Left, 0}};
    // Spaces around the text are trimmed first, then the box limit sets the padding. Centred in 16
    // gives (16 - 2) / 2 = 7 spaces, and right-aligned in 21 gives 21 - 2 = 19.
    for (const Case& c : cases) {
        ed->focus(TextRef::prompt(c.prompt));
        ed->txtPrompt[c.prompt].text = " AB ";
        ed->align_prompt(c.align);
        EXPECT_EQ(ed->txtPrompt[c.prompt].text, std::string(c.spaces, ' ') + "AB");
        // The aligned text is committed when the focus moves on.
        ed->focus_background();
        const int a = qrv47::prompts()[c.prompt].address;
        // Only 15 spaces fit in the nibble. For 19 spaces the other 4 stay in the stored text,
        // which makes it 6 characters long.
        EXPECT_EQ(ed->image[a] & 0x0F, std::min(c.spaces, 15));
        EXPECT_EQ(record_text(ed->image, a), std::string(std::max(c.spaces - 15, 0), ' ') + "AB");
    }
}

TEST_F(EditorTest, ClearingTheLogoSwitchesItOff) {
    EXPECT_EQ(ed->txtPrompt[0].text, "     MORVAN");  // centred at start-up
    ed->focus(TextRef::prompt(0));
    ed->txtPrompt[0].text.clear();
    ed->focus_background();
    // An emptied logo clears the two logo-switch bits and stores a single space.
    EXPECT_EQ(ed->image[0x03B] & 3, 0);
    EXPECT_EQ(ed->image[0x101], 1);
    ed->focus(TextRef::prompt(0));
    ed->txtPrompt[0].text = "ACME";
    ed->focus_background();
    EXPECT_EQ(ed->image[0x03B] & 3, 2);
    ed->align_logo(Align::Right);
    EXPECT_EQ(ed->current_prompt, 0);
    // Right alignment in the 16-character logo box gives 16 - 4 = 12 spaces.
    EXPECT_EQ(ed->txtPrompt[0].text, std::string(12, ' ') + "ACME");
}

TEST_F(EditorTest, AligningAnEmptyLogoStoresTheSpacesOfTheBoxWidth) {
    struct Case {
        int logo_font;  // 0 English(Large): 16 characters; 1 English(Small): 21
        Align align;
        int lead;
        int length;
        int logo_switch;
    };
    // Centred: half the box as leading spaces, one stored space, logo off.  Right: the box
    // width of spaces, 15 counted and the rest kept as text, so the logo counts as shown.
    const Case cases[] = {
        {0, Align::Center, 8, 1, 0}, {1, Align::Center, 10, 1, 0}, {0, Align::Right, 15, 1, 2},
        {1, Align::Right, 15, 6, 2}, {0, Align::Left, 0, 1, 0},
    };
    // Each case picks the font first, which sets the logo box limit. Centring an empty box in 21
    // then gives 10 spaces, and right-aligning it gives 15 counted plus 6 stored.
    for (const Case& c : cases) {
        ed->select_logo_font(c.logo_font);
        ed->focus(TextRef::prompt(0));
        ed->txtPrompt[0].text.clear();
        ed->align_logo(c.align);
        ed->focus_background();
        EXPECT_EQ(ed->image[0x100] & 0x0F, c.lead) << c.logo_font << " " << int(c.align);
        EXPECT_EQ(ed->image[0x101], c.length) << c.logo_font << " " << int(c.align);
        EXPECT_EQ(record_text(ed->image, 0x100), std::string(c.length, ' '));
        EXPECT_EQ(ed->image[0x03B] & 3, c.logo_switch) << c.logo_font << " " << int(c.align);
    }
}

TEST_F(EditorTest, GermanReplacesEveryPromptAndEnglishRestoresTheLargeFont) {
    ed->select_language(3);
    EXPECT_EQ(ed->image[0x03A] & 0x0F, 8);
    EXPECT_EQ(ed->image[0x03E] & 0x0F, 8);
    const auto& german = default_tables().prompt_table(Language::German);
    // The whole German prompt table replaces the one in the image, byte for byte.
    for (int i = 0; i < kPromptTableSize; ++i) ASSERT_EQ(ed->image[0x100 + i], german[i]) << i;
    EXPECT_EQ(ed->txtPrompt[kNoPages].text, std::string(3, ' ') + "Keine Nachricht");
    // Under German the no-pages box drops its bold large font and takes 21 characters like the
    // other boxes.
    EXPECT_FALSE(ed->txtPrompt[kNoPages].bold);
    EXPECT_EQ(ed->txtPrompt[kNoPages].max_length, 21);
    ed->select_language(0);
    EXPECT_TRUE(ed->txtPrompt[kNoPages].bold);
    EXPECT_EQ(ed->txtPrompt[kNoPages].max_length, 16);
}

TEST_F(EditorTest, LoadDefaultRestoresTheCurrentPrompt) {
    ed->select_language(2);  // French
    ed->focus(TextRef::prompt(30));
    ed->txtPrompt[30].text = "X";
    ed->load_default_prompt();  // the click commits "X", then restores
    // 0x42 is 2 leading spaces under the kept 0x40 bits, and 17 is the length of SANS MODE
    // DISCRET, so the box shows two spaces before that text.
    EXPECT_EQ(ed->image[0x3C4], 0x42);
    EXPECT_EQ(ed->image[0x3C5], 17);
    EXPECT_EQ(ed->txtPrompt[30].text, "  SANS MODE DISCRET");
}

TEST_F(EditorTest, LogoFontChoosesTheLogoBox) {
    ed->select_logo_font(1);
    // The logo font index sets the low nibble of 0x03F, and font 1 widens the logo box to 21
    // characters.
    EXPECT_EQ(ed->image[0x03F] & 0x0F, 2);
    EXPECT_EQ(ed->txtPrompt[0].max_length, 21);
    ed->select_logo_font(4);
    EXPECT_EQ(ed->image[0x03F] & 0x0F, 8);
    ed->select_logo_font(0);
    EXPECT_EQ(ed->image[0x03F] & 0x0F, 0);
    EXPECT_TRUE(ed->txtPrompt[0].bold);
}

TEST_F(EditorTest, RussianImageKeepsItsPrompts) {
    PagerImage img = ed->image;
    img[0x03E] = (img[0x03E] & 0xF0) | 3;
    img[0x116] = 97;  // a Cyrillic key code in row 0, column 0
    ed->image = img;
    // With the low nibble of 0x03E at 3, the controls come up in Russian without any prompt being
    // rewritten.
    ed->init_ctl();
    EXPECT_EQ(ed->cboLng.text(), "Russian");
    EXPECT_EQ(ed->image, img);
    EXPECT_EQ(ed->Image1[0], 97);
    // Image1 holds 20 cells per row. Row 0 is the text at 0x116, two bytes into the record at
    // 0x114, and row 29 is the text at 0x3C6.
    EXPECT_EQ(ed->Image1[29 * 20 + 17], img[0x3C6 + 17]);
}

TEST_F(EditorTest, RussianKeyboardFillsCellsAndStopsAtColumn17) {
    ed->select_language(4);
    ed->click_cell(2 * 20 + 16);
    ed->russian_key(100);
    EXPECT_EQ(ed->image[0x116 + 2 * 20 + 16], 100);
    // Each key fills the cell under the cursor and moves the cursor on. A row's text has 18 cells,
    // so at column 17 the cursor stays put and later keys overwrite that cell.
    EXPECT_EQ(ed->cursor_cell, 2 * 20 + 17);
    ed->russian_key(101);
    ed->russian_key(102);
    EXPECT_EQ(ed->image[0x116 + 2 * 20 + 17], 102);
    EXPECT_EQ(ed->cursor_cell, 2 * 20 + 17);
    ed->click_cell(28 * 20);  // chirp rows
    ed->russian_key(65);
    // Row 28 begins at 0x3B2 and row 29 at 0x3C6, so cell 3 of row 29 is 0x3C9.
    EXPECT_EQ(ed->image[0x3B2], 65);
    ed->click_cell(29 * 20 + 3);
    ed->russian_key(66);
    EXPECT_EQ(ed->image[0x3C9], 66);

    ed->set_mode(Mode::Write);
    // In Write mode a key changes nothing, and the cell keeps the Russian chirp table's value.
    ed->russian_key(67);
    EXPECT_EQ(ed->image[0x3CA], ed->tables().chirp_table(Language::Russian)[0x3CA - 0x3B0]);
}

TEST_F(EditorTest, RussianBackspaceAndDeleteBlankCells) {
    ed->select_language(4);
    ed->click_cell(3 * 20 + 4);
    ed->russian_key(100);
    ed->russian_key(101);  // cells 4 and 5; the cursor on 6
    // Backspace blanks the cell before the cursor and moves onto it. Delete blanks the cell under
    // the cursor and leaves the cursor where it is.
    ed->russian_backspace();
    EXPECT_EQ(ed->cursor_cell, 3 * 20 + 5);
    EXPECT_EQ(ed->image[0x116 + 3 * 20 + 5], ' ');
    EXPECT_EQ(ed->Image1[3 * 20 + 5], ' ');
    EXPECT_EQ(ed->image[0x116 + 3 * 20 + 4], 100);
    ed->click_cell(3 * 20 + 4);
    ed->russian_delete();
    EXPECT_EQ(ed->image[0x116 + 3 * 20 + 4], ' ');
    EXPECT_EQ(ed->cursor_cell, 3 * 20 + 4);

    // At a row's first cell Backspace has nothing before it: the row above is untouched.
    ed->click_cell(4 * 20);
    const PagerImage before = ed->image;
    ed->russian_backspace();
    EXPECT_EQ(ed->cursor_cell, 4 * 20);
    EXPECT_EQ(ed->image, before);

    ed->click_cell(4 * 20 + 2);
    ed->set_mode(Mode::Write);
    // In Write mode neither key edits the image or moves the cursor.
    ed->russian_backspace();
    ed->russian_delete();
    EXPECT_EQ(ed->image, before);
    EXPECT_EQ(ed->cursor_cell, 4 * 20 + 2);
}

TEST_F(EditorTest, PromptsTabOpensTheKeyboardOnlyForRussianAndStartsAtTheFirstCell) {
    ed->prompts_tab_selected();
    EXPECT_FALSE(ed->keyboard_open());
    EXPECT_FALSE(ed->russian_page_shown());

    ed->select_language(4);
    ed->prompts_tab_selected();
    // Only the Russian language opens the on-screen keyboard and its page.
    EXPECT_TRUE(ed->keyboard_open());
    EXPECT_TRUE(ed->russian_page_shown());
    ed->click_cell(7 * 20 + 5);
    ed->russian_key(100);
    EXPECT_EQ(ed->cursor_cell, 7 * 20 + 6);
    ed->prompts_tab_selected();  // already open: the cursor stays
    EXPECT_EQ(ed->cursor_cell, 7 * 20 + 6);

    ed->other_tab_selected();
    EXPECT_FALSE(ed->keyboard_open());
    EXPECT_EQ(ed->cursor_cell, 7 * 20 + 6) << "the cursor belongs to the editor";
    // Reselecting the tab while the keyboard is open leaves the cursor alone. Reopening after
    // another tab closed the keyboard sends the cursor back to cell 0.
    ed->prompts_tab_selected();
    EXPECT_EQ(ed->cursor_cell, 0);
    ed->russian_key(101);
    EXPECT_EQ(ed->image[0x116], 101);

    ed->select_language(0);
    ed->prompts_tab_selected();
    EXPECT_FALSE(ed->keyboard_open());
    EXPECT_FALSE(ed->russian_page_shown());
}

TEST_F(EditorTest, RussianRowCommands) {
    ed->select_language(4);
    ed->click_cell(5 * 20);  // row 5: prompt 6 at 0x178
    const int text = 0x178 + 2;
    const std::string ab = "AB";
    // The row's 18 text cells are blanked and AB is placed at columns 3 and 4, so every alignment
    // has spaces to move.
    for (int c = 0; c < 18; ++c) ed->image[text + c] = ' ';
    ed->image[text + 3] = 'A';
    ed->image[text + 4] = 'B';
    ed->russian_align(Align::Left);
    EXPECT_EQ(std::string(ed->image.begin() + text, ed->image.begin() + text + 18),
              "AB" + std::string(16, ' '));
    ed->russian_align(Align::Center);
    // Centring splits the 16 spare cells evenly, 8 on each side.
    EXPECT_EQ(std::string(ed->image.begin() + text, ed->image.begin() + text + 18),
              std::string(8, ' ') + "AB" + std::string(8, ' '));
    ed->russian_align(Align::Right);
    EXPECT_EQ(std::string(ed->image.begin() + text, ed->image.begin() + text + 18),
              std::string(16, ' ') + "AB");
    // Image1 follows the image, so right alignment puts B in column 17, the row's last cell.
    EXPECT_EQ(ed->Image1[5 * 20 + 17], 'B');
    ed->russian_load_default();
    const auto& ru = ed->tables().prompt_table(Language::Russian);
    // Loading the default restores the whole 20-byte record from the Russian table, header bytes
    // included.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ed->image[0x178 + i], ru[0x178 - 0x100 + i]);
}

}  // namespace
}  // namespace qrv47::editor::testing
