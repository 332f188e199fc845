#pragma once
// A failure must not be waved away by the key that programs the next pager.

class QMessageBox;

namespace qrv47::ui {

// Makes a message box with one OK button a failure's box: it sounds the bell, and the space
// bar (which writes the next pager in a batch) does nothing while it shows; Enter (the button
// is the default) or a click closes it.
void guard_failure_box(QMessageBox& box);

}  // namespace qrv47::ui
