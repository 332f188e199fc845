#pragma once
// The keyboard's way through a page or dialog, as data beside its design table: the controls
// in reading order (top to bottom, left to right within a group, group by group), each with
// the caption that labels it.  A layout change and its order change together.

#include <QString>
#include <vector>

class QAbstractButton;
class QWidget;

namespace qrv47::ui {

struct FocusStop {
    const char* control;  // objectName
    const char* label;    // objectName of its caption (made its buddy), or nullptr
};
using FocusOrder = std::vector<FocusStop>;

// Chains the controls under `root` in this order for Tab and Shift+Tab and makes each
// caption the buddy of its control, so readers name the control by it.  Returns false,
// naming the first one, when a control or caption is missing.
bool apply_focus_order(QWidget* root, const FocusOrder& order, QString* missing = nullptr);

// The prompt commands' keys, by the button's caption: Alt+D "Load Default", Alt+L "Align
// Left", Alt+C "Align Center", Alt+R "Align Right".  They act on the prompt being edited
// without leaving it (Tab to the buttons would pass through the prompts after it); only the
// page in front has its buttons shown, so a key has one meaning at a time.  The key's letter
// is underlined in the caption.
void give_command_key(QAbstractButton* button);

}  // namespace qrv47::ui
