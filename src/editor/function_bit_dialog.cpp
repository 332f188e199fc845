// The "Fun. Bit" buttons and the "Capcode Function Bit Setting" dialog.  Every change lands in
// the image at once; there is nothing to cancel.
#include "editor/editor.h"
#include "image/function_bits.h"

namespace qrv47::editor {

// A group outside 0..kGroups-1 is ignored. The group stored here is the one every later fb_
// handler writes to.
void Editor::click_function_bits(int group) {
    if (busy()) return;
    if (group < 0 || group >= kGroups) return;
    state.FunctionBitGroup = static_cast<std::uint8_t>(group);
    load_function_bit_dialog();
}

void Editor::load_function_bit_dialog() {
    const int g = state.FunctionBitGroup;
    form5.open = true;
    // While loading is set, fb_select_display and fb_select_type ignore the list selections made
    // below.
    form5.loading = true;
    form5.capcode_label.text = "#" + std::to_string(capcode_of_group(g));
    for (int j = 0; j < kFunctions; ++j) {
        const std::uint8_t display = function_display(image, g, j);
        // A display code with no entry shows as no selection, and the image keeps the code.
        form5.cboDisp[j].selected = display < kDisplayCodes ? display : -1;
        const std::uint8_t type = function_type(image, g, j);
        // Only type codes 0, 255 and 3 to 16 have entries. A code such as 1 or 17 shows as no
        // selection.
        const bool listed = type == 0 || type == 255 || (type >= 3 && type <= 16);
        form5.cboType[j].selected = listed ? type_entry_of_code(type) : -1;
        form5.chkFunEn[j].checked = function_enabled(image, g, j);
        form5.chkPri[j].checked = function_priority(image, g, j);
    }
    form5.loading = false;
}

// The check box is toggled and written to the image at once. at() throws for a function index
// outside the list.
void Editor::fb_click_enable(int function) {
    if (busy()) return;
    if (!form5.open) return;
    CheckBox& c = form5.chkFunEn.at(function);
    c.checked = !c.checked;
    set_function_enabled(image, state.FunctionBitGroup, function, c.checked);
    read_FunEn();
}

void Editor::fb_click_priority(int function) {
    if (busy()) return;
    if (!form5.open) return;
    CheckBox& c = form5.chkPri.at(function);
    c.checked = !c.checked;
    set_function_priority(image, state.FunctionBitGroup, function, c.checked);
    read_Pri();
}

void Editor::fb_select_display(int function, int entry) {
    if (busy()) return;
    // The entry's position is written as the display code itself.
    if (!form5.open || form5.loading || entry < 0 || entry >= kDisplayCodes) return;
    form5.cboDisp.at(function).selected = entry;
    set_function_display(image, state.FunctionBitGroup, function, static_cast<std::uint8_t>(entry));
    read_Disp();
}

void Editor::fb_select_type(int function, int entry) {
    if (busy()) return;
    if (!form5.open || form5.loading || entry < 0 || entry >= kTypeEntries) return;
    form5.cboType.at(function).selected = entry;
    set_function_type(image, state.FunctionBitGroup, function, type_code_of_entry(entry));
    read_Type();
}

// Closing refreshes the note of every group, not only the one that was edited.
void Editor::close_function_bits() {
    if (busy()) return;
    if (!form5.open) return;
    form5.open = false;
    for (int g = 0; g < kGroups; ++g) refresh_note(g);
}

}  // namespace qrv47::editor
