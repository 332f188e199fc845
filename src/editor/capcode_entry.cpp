// The capcode boxes and the access-code box.
#include "editor/editor.h"
#include "editor/numeric_text.h"
#include "image/capcode.h"
#include "image/frequency.h"

namespace qrv47::editor {

void Editor::capcode_focus_lost(int slot) {
    const std::string t = txtAddr[slot].text;
    if (t.empty()) {
        // Nothing was typed: show the stored capcode again rather than leave the box blank.
        read_capcode();
        return;
    }
    const auto value = parse_numeric(t);
    if (!value) {
        op_.message("Please insert a numeric!", Icon::Warning);
        read_capcode();
        return_focus(TextRef::addr(slot));
        return;
    }
    if (*value > kMaxCapcode || *value < kMinEnteredCapcode) {
        op_.message("Please insert a number between 0000007 to 2097151", Icon::Warning);
        read_capcode();
        return_focus(TextRef::addr(slot));
        return;
    }
    store_capcode(image, slot, static_cast<std::uint32_t>(round_half_even(*value)));
    read_capcode();
}

void Editor::pass_key_released() {
    const std::string t = txtPass.text;
    if (t.empty()) return;
    const auto value = parse_numeric(t);
    auto refuse = [&](const char* message) {
        op_.message(message, Icon::Warning);
        read_pass();
        return_focus(TextRef::pass());
    };
    if (!value) return refuse(kNotDecimal);
    if (t.size() > 4 || *value > 9999 || *value < 0)
        return refuse("Please insert a number between 0000 to 9999");
    // A sign, decimal point or exponent cannot be stored as four digits.
    const std::string digits = trim(t);
    if (!is_plain_digits(digits)) return refuse(kNotDecimal);
    store_access_code(image, digits);
}

}  // namespace qrv47::editor
