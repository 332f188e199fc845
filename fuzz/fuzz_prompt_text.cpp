// Text for a prompt from outside the image: UTF-8 converted to the PC's single-byte characters
// and back, typed into a prompt box under a chosen language as the window's widgets deliver
// it, aligned and committed, then shown and decoded again; and the converted text straight
// into a prompt record.
//
// Input: a byte choosing the prompt, a byte choosing the language and the alignment, the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/field_dump.h"
#include "editor/editor.h"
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

    // Every PC character has a Unicode one, so PC text survives the way out and back; text
    // that converts comes back as it was typed.
    if (utf8_to_pc(pc_to_utf8(text)).bytes != text) __builtin_trap();
    const PcText pc = utf8_to_pc(text);
    if (pc.ok() && pc_to_utf8(pc.bytes) != text) __builtin_trap();
    for (const char c : text) (void)is_russian_key_code(static_cast<unsigned char>(c));

    // Straight into a record, as any caller of the image code may do.
    const std::string& bytes = pc.ok() ? pc.bytes : text;
    PagerImage image{};
    const int address = prompts()[prompt].address;
    (void)commit_prompt(image, address, bytes);
    (void)prompt_display_text(image, address);
    (void)align_text(bytes, 18, align);
    (void)align_text(bytes, 16, align);

    // Through the window's events.
    fuzz::SilentOperator op;
    editor::Editor ed(op, editor::Editor::Config{LinkType::Lpt, fuzz::scratch_folder()});
    ed.start_up();
    ed.select_language(language);
    (void)ed.type_unicode(editor::TextRef::prompt(prompt), text);
    ed.focus_background();
    ed.current_prompt = prompt;
    ed.align_prompt(align);
    ed.focus_background();
    (void)cli::dump_fields(ed);
    return 0;
}
