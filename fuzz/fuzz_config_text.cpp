// A configuration text as `qrv47ctl apply` and File>Import Text... read it: every line parsed,
// the edits made on the default image; and whatever image that gives, its exported text must
// give it back (export checks itself and reports an error otherwise: that is a finding).
//
// Input: the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "editor/config_text.h"
#include "editor/editor.h"
#include "fuzz_support.h"

using namespace qrv47;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 16384) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const editor::ParsedConfig parsed = editor::parse_config_text(text);
    if (parsed.problem) return 0;
    fuzz::SilentOperator op;
    editor::Editor ed(op, editor::Editor::Config{LinkType::Lpt, fuzz::scratch_folder()});
    ed.start_up();
    PagerImage image = ed.image;
    if (!editor::apply_config_to_image(image, parsed.lines).ok()) return 0;
    if (!editor::export_config_text(image).error.empty()) std::abort();
    return 0;
}
