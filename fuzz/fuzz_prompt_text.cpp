// Text for a prompt from outside the window: converted from the terminal's UTF-8 to the PC's
// single-byte characters, typed into a prompt box under a chosen language, aligned and
// committed, then shown and decoded again; and the same text straight into a prompt record.
//
// Input: a byte choosing the prompt, a byte choosing the language and the alignment, the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/field_dump.h"
#include "editor/editor.h"
#include "editor/field_edit.h"
#include "fuzz_support.h"
#include "image/pc_text.h"
#include "image/prompt_record.h"

using namespace qrv47;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 512) return 0;
    const int prompt = data[0] % kPromptCount;
    const int language = data[1] % 5;
    const auto align = static_cast<Align>((data[1] / 5) % 3);
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    // Text the set cannot hold is refused; what converts goes on to the editor, and the
    // window's own Unicode typing takes the raw text either way.
    const PcText converted = utf8_to_pc(text);
    if (converted.ok() && pc_to_utf8(converted.bytes) != text) __builtin_trap();
    const std::string pc = converted.ok() ? converted.bytes : text;

    // Straight into a record, as any caller of the image code may do.
    PagerImage image{};
    const int address = prompts()[prompt].address;
    (void)commit_prompt(image, address, pc);
    (void)prompt_display_text(image, address);
    (void)align_text(pc, 18, align);
    (void)align_text(pc, 16, align);

    // Through the window's events.
    fuzz::SilentOperator op;
    editor::Editor ed(op, editor::Editor::Config{LinkType::Lpt, fuzz::scratch_folder()});
    ed.start_up();
    ed.select_language(language);
    ed.type_text(editor::TextRef::prompt(prompt), pc);
    ed.focus_background();
    (void)ed.type_unicode(editor::TextRef::prompt(prompt), text);
    ed.focus_background();
    ed.current_prompt = prompt;
    ed.align_prompt(align);
    ed.focus_background();
    (void)cli::dump_fields(ed);
    return 0;
}
