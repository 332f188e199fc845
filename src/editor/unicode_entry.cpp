// Text typed in Unicode, as the boxes store it: one byte of the PC character set a character.
#include "editor/editor.h"
#include "image/pc_text.h"

namespace qrv47::editor {

bool Editor::accept_unicode(const std::string& utf8) {
    const PcText pc = typed_text_to_pc(utf8);
    if (!pc.ok()) op_.message("Cannot type this text: " + pc.error + ".", Icon::Warning);
    return pc.ok();
}

bool Editor::type_unicode(TextRef box, const std::string& utf8) {
    if (!accept_unicode(utf8)) return false;
    type_text(box, typed_text_to_pc(utf8).bytes);
    return true;
}

}  // namespace qrv47::editor
