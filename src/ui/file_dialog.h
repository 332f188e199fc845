#pragma once
// The Open and Save As dialogs.  Qt's own dialog, told not to read files to list them: the
// standard icon provider looks into every file for its type, and a listing of /proc then
// blocks the window in a read of /proc/kmsg.  Names travel as the file system spells them.

#include <memory>
#include <optional>
#include <string>

#include "common/operator.h"

class QFileDialog;
class QWidget;

namespace qrv47::ui {

enum class FileDialogKind { Open, Save };

// The dialog, configured; the caller runs it (tests look at it without running it).
std::unique_ptr<QFileDialog> make_file_dialog(QWidget* parent, FileDialogKind kind,
                                              const FileDialogRequest& request);
// Runs the dialog; nullopt when the operator cancels.
std::optional<std::string> run_file_dialog(QWidget* parent, FileDialogKind kind,
                                           const FileDialogRequest& request);

}  // namespace qrv47::ui
