// Text typed in Unicode, as the boxes store it: one byte of the PC character set a character.
#include "editor/editor.h"
#include "image/pc_text.h"

namespace qrv47::editor {

bool Editor::type_unicode(TextRef box, const std::string& utf8) {
    const PcText pc = utf8_to_pc(utf8);
    if (!pc.ok()) {
        op_.message("Cannot type this text: " + pc.error + ".", Icon::Warning);
        return false;
    }
    type_text(box, pc.bytes);
    return true;
}

}  // namespace qrv47::editor
