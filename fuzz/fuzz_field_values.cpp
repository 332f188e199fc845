// Values for every field as `qrv47ctl set` takes them: each edit goes through the window's
// events for its control, then every field is decoded again.
//
// Input: edits separated by newlines, each a byte choosing the field followed by its value.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/field_dump.h"
#include "editor/editor.h"
#include "editor/field_edit.h"
#include "fuzz_support.h"
#include "image/field_table.h"

using namespace qrv47;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    fuzz::SilentOperator op;
    editor::Editor ed(op, editor::Editor::Config{LinkType::Lpt, fuzz::scratch_folder()});
    ed.start_up();
    const auto& fields = field_table();
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t pos = 0;
    for (int edits = 0; pos < input.size() && edits < 8; ++edits) {
        std::size_t end = input.find('\n', pos);
        if (end == std::string::npos) end = input.size();
        const FieldDef& field = fields[static_cast<unsigned char>(input[pos]) % fields.size()];
        const std::string value = input.substr(pos + 1, end - pos - (end > pos ? 1 : 0));
        (void)editor::edit_field(ed, field, value).explanation();
        (void)editor::find_entry(field.entries, value);
        pos = end + 1;
    }
    (void)cli::dump_fields(ed);
    return 0;
}
