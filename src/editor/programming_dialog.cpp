#include "editor/programming_dialog.h"

#include "link/link_messages.h"
#include "programming/operations.h"

namespace qrv47::editor {

std::string tally_text(const ProgrammingDialog& d) {
    return "Written: " + std::to_string(d.written) + "   Failed: " + std::to_string(d.failed);
}

void DialogOperator::message(const std::string& text, Icon icon) {
    if (!dialog_.open) return window_.message(text, icon);
    if (text == kReadSuccess || text == kVerifySuccess) {
        if (dialog_.batch && !dialog_.chkConfirm.checked && text == kVerifySuccess) {
            // One key per pager: the status line says it, and nothing waits for a second key.
            dialog_.Label1.text = text;
            dialog_.Label1.colour = kSuccessColour;
            window_.status_note(text, icon);
            return;
        }
        return window_.message(text, icon);
    }
    // Whatever else a transfer says is why it failed, and must not look like anything less.
    // The pager's books are kept before the first such box ("the port stopped answering",
    // then "Write error!"): a window killed under it has recorded the pager all the same.
    if (before_closing_failure) before_closing_failure(text);
    dialog_.Label1.text = text.substr(0, text.find('\r'));
    dialog_.Label1.colour = kFailureColour;
    window_.message(text, Icon::Error);
}

bool DialogOperator::ask_yes_no(const std::string& text, Icon icon) {
    const bool yes = window_.ask_yes_no(text, icon);
    if (!yes && dialog_.open) {
        dialog_.Label1.text = text.substr(0, text.find('\r'));
        dialog_.Label1.colour = kFailureColour;
    }
    return yes;
}

}  // namespace qrv47::editor
