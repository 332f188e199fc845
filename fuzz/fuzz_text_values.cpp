// Text values and labels from outside, checked whole: the check and its escaping for display,
// then the doors that use them.  A value the check refuses is refused by a field's edit
// before any event (nothing typed, nothing shown, the image as it was), and by the typing
// door when it holds a C0 control or DEL; a label it refuses is refused by the batch's
// bookkeeping before anything is taken.
//
// Input: a byte choosing the field, then the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text_check.h"
#include "editor/editor.h"
#include "editor/field_edit.h"
#include "fuzz_support.h"
#include "image/field_table.h"

using namespace qrv47;

namespace {

bool clean(const std::string& s) {
    return !text_fault(s).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1024) return 0;
    const auto& fields = field_table();
    const FieldDef& field = fields[data[0] % fields.size()];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    // The check and the escaping agree: what the check passes is shown as it is; whatever
    // the text, what is shown (and the refusal that quotes it) is one line of UTF-8.
    const auto fault = text_fault(text);
    const std::string shown = shown_text(text);
    if (!clean(shown)) __builtin_trap();
    if (!fault && shown != text) __builtin_trap();
    if (fault) {
        if (fault->character < 1 || fault->character > text.size()) __builtin_trap();
        if (!clean(refused_text_message("the value", text, *fault))) __builtin_trap();
    }
    if (text_refusal("the label", text).has_value() != fault.has_value()) __builtin_trap();

    // The field's edit: a refused text changes nothing and says nothing as the window.
    fuzz::SilentOperator op;
    editor::Editor ed(op, editor::Editor::Config{LinkType::Lpt, fuzz::scratch_folder()});
    ed.start_up();
    const PagerImage before = ed.image;
    const int said = op.messages;
    const editor::EditOutcome o = editor::edit_field(ed, field, text);
    if (fault) {
        if (o.applied() || !o.bad_text || ed.image != before || op.messages != said)
            __builtin_trap();
    } else if (o.bad_text) {
        __builtin_trap();
    }

    // Typed into a capcode box: a control byte is never a key.
    bool control_byte = false;
    for (char c : text) control_byte = control_byte || is_control_byte(c);
    ed.image = before;
    ed.init_ctl();
    ed.type_text(editor::TextRef::addr(0), text);
    ed.focus_background();
    if (control_byte && ed.image != before) __builtin_trap();
    return 0;
}
