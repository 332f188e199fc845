#pragma once
// Pager > Job…: renders the job panel (editor/job_panel.h) and forwards the operator's events
// to it: the register's jobs with done, failed and left; a new job's fields; the job being
// programmed with its next pager, its counts, the label field and the Write button, which
// keeps the keyboard from pager to pager as the batch dialog's does.

#include <QDialog>

#include "editor/job_panel.h"
#include "ui/bindings.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QLineEdit;
class QTreeWidget;
class QProgressBar;
class QPushButton;

namespace qrv47::ui {

class JobDialog : public QDialog {
    Q_OBJECT
public:
    JobDialog(editor::JobPanel& panel, editor::Editor& ed, Forwarder& fw, QWidget* parent);
    // Everything shown again from the panel.
    void render();
    // A pager's transfer moved on: its bar and line, painted at once (a parallel-port write
    // does not pump events between its pages).  The batch dialog does not show meanwhile.
    void show_progress();
    // A note (capcodes passed over) in the dialog's status line, which is on top.
    void show_note(const std::string& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void take_form();
    void create();
    void open_job();
    void write();
    void print(editor::JobDesk::Printout what,
               editor::JobDesk::Destination to = editor::JobDesk::Destination::File);

    editor::JobPanel& panel_;
    editor::Editor& ed_;
    Forwarder& fw_;
    QTreeWidget* jobs_;
    QLineEdit *name_, *customer_, *table_, *block_, *list_, *map_, *label_;
    QPlainTextEdit* preview_;
    QCheckBox* labels_;
    QCheckBox* confirm_;
    QPushButton *open_, *sheet_, *print_labels_, *print_sheet_, *print_labels_to_, *browse_,
        *list_browse_, *preview_list_, *create_, *write_, *close_;
    QLabel *job_, *next_, *counts_, *status_;
    QProgressBar* bar_;
};

}  // namespace qrv47::ui
