// Modify Mode and Write Mode.
#include <string_view>

#include "editor/editor.h"

namespace qrv47::editor {

void Editor::set_mode(Mode mode) {
    if (busy()) return;
    // A box being edited commits before its controls are locked.
    if (mode == Mode::Write) focus_background();
    mode_ = mode;
    const bool write = mode == Mode::Write;
    for_each_control([write](std::string_view name, Control& c) {
        const std::string_view prefix = name.substr(0, 3);
        if (prefix == "txt" || prefix == "opt" || prefix == "cbo" || prefix == "chk" ||
            prefix == "cmd")
            c.enabled = !write;
        else if (prefix == "Sli")
            c.visible = !write;
    });
}

}  // namespace qrv47::editor
