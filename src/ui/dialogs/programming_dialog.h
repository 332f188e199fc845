#pragma once
// "Pager Program" (Form2): the status line and progress bar of a transfer, and in batch mode
// the Write and Exit buttons with the capcodes the pager receives.

#include <QDialog>
#include <functional>

#include "ui/bindings.h"

class QProgressBar;

namespace qrv47::ui {

class ProgrammingDialog : public QDialog {
    Q_OBJECT
public:
    // `write`: what the batch's Write button runs (one pager).
    ProgrammingDialog(editor::Editor& ed, Forwarder& fw, std::function<void()> write,
                      QWidget* parent);
    // Renders the dialog from the view-model and paints it at once: a parallel-port write
    // does not pump events between its pages.
    void render_now();
    // What Write runs from now on; returns what it ran until now.
    std::function<void()> swap_write(std::function<void()> write);

protected:
    void reject() override;
    void showEvent(QShowEvent* event) override;

private:
    editor::Editor& ed_;
    Forwarder& fw_;
    Binder binder_;
    QProgressBar* bar_;
    std::function<void()> write_pager_;
    QWidget* write_ = nullptr;
    QWidget* exit_ = nullptr;
    static constexpr int kWidth = 380;
    static constexpr int kHeight = 190;
    static constexpr int kBatchHeight = 232;
};

}  // namespace qrv47::ui
