// A configuration that comes from no table file (a production job's) shown as the window's.
#include "editor/editor.h"

namespace qrv47::editor {

void Editor::take_image(const PagerImage& taken) {
    if (busy()) return;
    // As a table's load, then as after Pager>Read: the caption names no table, and File>Save
    // asks for a name.
    image = taken;
    apply_loaded_band();
    init_ctl();
    forget_current_file();
}

}  // namespace qrv47::editor
