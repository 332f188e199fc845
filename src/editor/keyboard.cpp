// The on-screen Russian keyboard as the prompt editor sees it: which tab opens it, and where
// its cursor starts.
#include "editor/editor.h"

namespace qrv47::editor {

void Editor::prompts_tab_selected() {
    russian_page_ = russian_selected();
    if (russian_page_)
        open_keyboard();
    else
        close_keyboard();
}

void Editor::other_tab_selected() {
    close_keyboard();
}

void Editor::open_keyboard() {
    // Each opening starts at the first cell, wherever the cursor was left last time.
    if (!keyboard_open_) cursor_cell = 0;
    keyboard_open_ = true;
}

void Editor::close_keyboard() {
    keyboard_open_ = false;
}

}  // namespace qrv47::editor
