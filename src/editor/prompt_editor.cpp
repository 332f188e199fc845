// The logo and prompt editors: Latin text boxes, the Russian grid, languages and fonts.
#include "editor/editor.h"
#include "image/addresses.h"
#include "image/default_tables.h"
#include "image/pc_text.h"
#include "image/prompt_record.h"

namespace qrv47::editor {

namespace {

constexpr int kLogo = 0;
// Indexed directly by cboLogo.selected in on_logo_font_changed, so only entries 0 to 4 have a
// code.
constexpr std::uint8_t kLogoFontCodes[] = {0, 2, 5, 6, 8};
const char* const kLargeTooltip = " Large Font ( Less than 17 characters ) ";
const char* const kSmallTooltip = " Small Font ( Less than 19 characters ) ";
const char* const kRussianTooltip =
    " Small Font ( Less than 19 characters ).  Please use the Russian Keyboard to input.";

// A large box holds 16 characters in 17 spaces of width; a small box holds 21 in 22.
void set_font(PromptBox& box, bool large) {
    box.bold = large;
    box.max_length = large ? 16 : 21;
    box.width_spaces = large ? 17 : 22;
}

// The combo entry is cast straight to Language, so the combo's order must match the enum's order.
Language language_of_entry(int entry) { return static_cast<Language>(entry); }

}  // namespace

// The logo box is always refreshed. After that, either the Latin boxes or the Russian grid is
// refreshed, never both.
void Editor::read_prompt() {
    txtPrompt[kLogo].text = prompt_display_text(image, prompts()[kLogo].address);
    if (!russian_selected()) {
        for (int i = 1; i < kPromptCount; ++i)
            txtPrompt[i].text = prompt_display_text(image, prompts()[i].address);
        return;
    }
    // Every cell shows its byte, whatever the record's length byte says.
    for (int row = 0; row < kRussianRows; ++row)
        for (int col = 0; col < kRussianColumns; ++col) {
            // With a stride wider than kRussianColumns, some cell indices between rows are gaps
            // that are never filled.
            const int cell = row * kRussianRowStride + col;
            Image1[cell] = image[russian_cell_address(cell)];
        }
}

void Editor::Set_PromptEd_Width() {
    const bool english = cboLng.selected == static_cast<int>(Language::English);
    for (int i = 1; i < kPromptCount; ++i) {
        // Only English with a prompt whose font class is Large gets the large font; every other
        // language uses the small one.
        const bool large = english && prompts()[i].font == FontClass::Large;
        set_font(txtPrompt[i], large);
        lblPrompt[i].tooltip = russian_selected() ? kRussianTooltip : (large ? kLargeTooltip : kSmallTooltip);
    }
    // A selection of -1 counts as large here, although on_logo_font_changed makes only entry 0
    // large.
    set_font(txtPrompt[kLogo], cboLogo.selected <= 0);
}

// ---- Language and logo font ------------------------------------------------------------------

void Editor::set_language(int entry) {
    // A programmatic change that is not refused while busy; side effects run only when
    // set_selection reports a change.
    if (cboLng.set_selection(entry)) on_language_changed();
}

void Editor::select_language(int entry) {
    if (busy()) return;
    if (cboLng.choose(entry)) on_language_changed();
}

void Editor::on_language_changed() {
    // The flag skips exactly one change: it is cleared here, and the image keeps its current
    // tables for that change.
    if (state.SuppressDefaults) {
        state.SuppressDefaults = false;
        return;
    }
    const Language language = language_of_entry(cboLng.selected);
    const std::uint8_t code = language_code(language);
    (void)write_field(image, addr::kLogoSwitch, 0, kLogoOn, 2);
    (void)write_field(image, addr::kPagerCharset, 0, code, 4);
    (void)write_field(image, addr::kPromptLanguage, 0, code, 4);
    // The logo switch and both language codes are written first, then the language's tables are
    // copied in; the widths and boxes are redone so the display follows the new image.
    copy_language(image, tables_, language);
    Set_PromptEd_Width();
    read_prompt();
}

void Editor::set_logo_font(int entry) {
    if (cboLogo.set_selection(entry)) on_logo_font_changed();
}

void Editor::select_logo_font(int entry) {
    if (busy()) return;
    if (cboLogo.choose(entry)) on_logo_font_changed();
}

void Editor::on_logo_font_changed() {
    (void)write_field(image, addr::kLogoLanguage, 0, kLogoFontCodes[cboLogo.selected], 4);
    set_font(txtPrompt[kLogo], cboLogo.selected == 0);
}

// ---- Latin prompts ---------------------------------------------------------------------------

void Editor::prompt_focus_lost(int index) {
    const int address = prompts()[index].address;
    // A refused commit leaves the image unchanged and puts the focus back in the box, so the typed
    // text stays there for editing.
    if (commit_prompt(image, address, txtPrompt[index].text) == PromptCommit::TooLong) {
        op_.message("Can not exceed 18 characters exclude left space!", Icon::Warning);
        return_focus(TextRef::prompt(index));
        return;
    }
    // Re-reading shows the prompt as it was stored, not as it was typed.
    read_prompt();
}

bool Editor::take_focus_for_command() {
    // Clicking a command takes the focus, so the box being edited commits (or refuses) first.
    if (focus_) focus_background();
    // A false result means the edited box refused its text and kept the focus, so the command must
    // not run.
    return !focus_;
}

void Editor::align_prompt(Align align) {
    if (busy()) return;
    if (!take_focus_for_command()) return;
    PromptBox& box = txtPrompt[current_prompt];
    box.text = align_text(box.text, box.max_length, align);
    // The aligned text is committed when the focus leaves the box.
    focus(TextRef::prompt(current_prompt));
}

void Editor::align_logo(Align align) {
    if (busy()) return;
    if (!take_focus_for_command()) return;
    // Makes the logo the current prompt, so later alignments and default loads act on it too.
    current_prompt = kLogo;
    align_prompt(align);
}

void Editor::load_default_prompt() {
    if (busy()) return;
    // Latin defaults only; Russian rows are restored through russian_load_default.
    if (!take_focus_for_command() || russian_selected()) return;
    restore_prompt(image, tables_, language_of_entry(cboLng.selected), prompts()[current_prompt].address);
    read_prompt();
}

void Editor::show_start_up_logo() {
    PromptBox& logo = txtPrompt[kLogo];
    logo.text = align_text("MORVAN", logo.max_length, Align::Center);
    // Committing through prompt_focus_lost gives the same length check and warning as a typed
    // logo.
    prompt_focus_lost(kLogo);
}

// ---- Russian prompts ---------------------------------------------------------------------------

void Editor::click_cell(int cell) {
    if (busy()) return;
    // Rejects indices outside the grid and the gap indices past the last column of a row.
    if (cell < 0 || cell >= kRussianCells || cell % kRussianRowStride >= kRussianColumns) return;
    cursor_cell = cell;
}

void Editor::russian_key(int code) {
    if (busy()) return;
    if (mode_ == Mode::Write || !is_russian_key_code(code)) return;
    Image1[cursor_cell] = static_cast<std::uint8_t>(code);
    image[russian_cell_address(cursor_cell)] = static_cast<std::uint8_t>(code);
    // The cursor stops on a row's last column rather than wrapping, so further keys overwrite that
    // cell.
    if (cursor_cell % kRussianRowStride != kRussianColumns - 1) ++cursor_cell;
}

void Editor::russian_backspace() {
    // At column 0 nothing happens; otherwise the cursor moves left and that cell is blanked.
    if (busy() || mode_ == Mode::Write || cursor_cell % kRussianRowStride == 0) return;
    --cursor_cell;
    russian_delete();
}

void Editor::russian_delete() {
    if (busy() || mode_ == Mode::Write) return;
    constexpr std::uint8_t kBlank = ' ';
    Image1[cursor_cell] = kBlank;
    image[russian_cell_address(cursor_cell)] = kBlank;
}

void Editor::russian_load_default() {
    if (busy()) return;
    if (!take_focus_for_command()) return;
    // The row is cursor_cell / kRussianRowStride. For example, with a stride of 32, cell 70 is in
    // row 2.
    restore_prompt(image, tables_, Language::Russian, russian_row_record(cursor_cell / kRussianRowStride));
    read_prompt();
}

void Editor::russian_align(Align align) {
    if (busy()) return;
    if (!take_focus_for_command()) return;
    align_russian_row(image, cursor_cell / kRussianRowStride, align);
    read_prompt();
}

}  // namespace qrv47::editor
