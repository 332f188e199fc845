#pragma once
// Help>Manual: the program's manual page, as text, in a window of its own, headed by how to
// reach the command-line tool.  The page is built into the program, so the manual shown is
// always the one of this version, installed or not.

#include <QDialog>
#include <QString>

namespace qrv47::ui {

// The manual page's source (groff), built into the program.
const char* manual_page_source();

// The manual page as text: the page rendered by groff, or, where groff is missing, its source
// with the formatting requests left out.
QString manual_text();

// Where the command-line tool is, said at the head of the manual window.
QString command_line_note();

class ManualWindow : public QDialog {
public:
    explicit ManualWindow(QWidget* parent = nullptr);
};

}  // namespace qrv47::ui
