#pragma once
// The keyboard's way through a page or dialog, as data beside its design table: the controls
// in reading order (top to bottom, left to right within a group, group by group), each with
// the caption that labels it.  A layout change and its order change together.

#include <QString>
#include <vector>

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

}  // namespace qrv47::ui
