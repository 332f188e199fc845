#include "ui/dialogs/programming_dialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "ui/controls/close_button.h"

namespace qrv47::ui {

ProgrammingDialog::ProgrammingDialog(editor::Editor& ed, Forwarder& fw,
                                     std::function<void()> write_pager, QWidget* parent)
    : QDialog(parent), ed_(ed), fw_(fw), binder_(ed, fw), write_pager_(std::move(write_pager)) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Pager Program"));
    setAccessibleName(windowTitle());
    setModal(true);
    setFixedSize(kWidth, kHeight);
    const QFont courier(QStringLiteral("Courier New"), 10);

    auto* title = new QLabel(this);
    title->setObjectName(QStringLiteral("Label2"));
    title->setAccessibleName(QStringLiteral("Operation"));
    QFont bold = courier;
    bold.setBold(true);
    bold.setPointSize(12);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    title->setGeometry(10, 12, 360, 24);
    binder_.label(title, ed.form2.Label2);

    auto* status = new QLabel(this);
    status->setObjectName(QStringLiteral("Label1"));
    status->setAccessibleName(QStringLiteral("Transfer status"));
    status->setFont(courier);
    status->setGeometry(20, 44, 340, 20);
    binder_.label(status, ed.form2.Label1);

    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("PB1"));
    bar_->setAccessibleName(QStringLiteral("Progress"));
    bar_->setTextVisible(false);
    bar_->setGeometry(20, 70, 340, 20);
    binder_.progress(bar_, ed.form2.PB1);

    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("lblAuto%1").arg(i + 1));
        l->setAccessibleName(QStringLiteral("Capcode %1 auto increase").arg(i + 1));
        l->setFont(courier);
        l->setGeometry(20, 98 + i * 20, 340, 20);
        binder_.label(l, i == 0 ? ed.form2.lblAuto1 : ed.form2.lblAuto2);
    }
    auto* tally = new QLabel(this);
    tally->setObjectName(QStringLiteral("lblTally"));
    tally->setAccessibleName(QStringLiteral("Pagers written and failed"));
    tally->setFont(courier);
    tally->setGeometry(20, 140, 340, 20);
    binder_.label(tally, ed.form2.lblTally);
    auto* write = new QPushButton(QStringLiteral("Write"), this);
    write->setObjectName(QStringLiteral("cmdWrite"));
    write->setAccessibleName(QStringLiteral("Write"));
    write->setGeometry(90, 148, 90, 28);
    binder_.button(write, ed.form2.cmdWrite, [this] {
        if (write_pager_) write_pager_();
        // A batch that stopped itself (a capcode clash, its log could not be written) ends.
        if (!ed_.form2.open && isVisible()) QDialog::accept();
    });
    write_ = write;
    auto* exit = new QPushButton(QStringLiteral("Exit"), this);
    exit->setObjectName(QStringLiteral("cmdExit"));
    exit->setAccessibleName(QStringLiteral("Exit"));
    exit->setGeometry(200, 148, 90, 28);
    binder_.button(exit, ed.form2.cmdExit, [&ed] { ed.programming_exit(); });
    exit_ = exit;

    // Write has the keyboard when the dialog first shows; the tab order below follows the
    // reading order from there.
    auto* confirm = new QCheckBox(this);
    confirm->setObjectName(QStringLiteral("chkConfirm"));
    confirm->setAccessibleName(QStringLiteral("Confirm each good pager"));
    confirm->setGeometry(20, 162, 340, 22);
    // Reachable with Tab; once it is toggled, rendering gives the keyboard back to Write, so
    // the next space bar press writes a pager again.
    binder_.check(confirm, ed.form2.chkConfirm, [&ed] { ed.click_confirm_each(); });

    auto* close = new CloseButton(this);
    close->move(width() - 26, 8);
    connect(close, &CloseButton::clicked, this, [this] { reject(); });
    // Reading order, top to bottom: the close button, the check box, then the buttons.
    setTabOrder(write, exit);
    setTabOrder(exit, close);
    setTabOrder(close, confirm);
}

void ProgrammingDialog::render_now() {
    // While a pager is written, the progress bar holds the keyboard: a disabled Write would
    // pass it on to Exit and the close button (each heard by a screen reader), and Write,
    // taking it back afterwards, is heard with the pager's result.
    if (!ed_.form2.cmdWrite.enabled && write_->hasFocus()) bar_->setFocus(Qt::OtherFocusReason);
    binder_.render();
    // Batch mode has two more lines and the buttons below them; a single transfer keeps the
    // dialog's own size.
    const int height = ed_.form2.batch ? kBatchHeight : kHeight;
    if (this->height() != height) setFixedSize(kWidth, height);
    const int buttons_top = ed_.form2.batch ? kBatchHeight - 42 : 148;
    for (QWidget* b : {write_, exit_})
        if (b->y() != buttons_top) b->move(b->x(), buttons_top);
    QPalette p = bar_->palette();
    const Rgb c = ed_.form2.bar_colour;
    p.setColor(QPalette::Highlight, c == kHighlightColour ? palette().color(QPalette::Highlight)
                                                          : QColor(c.r, c.g, c.b));
    bar_->setPalette(p);
    // Between pagers the Write button has the keyboard, so the space bar programs the next.
    if (write_->isVisible() && write_->isEnabled() && !write_->hasFocus())
        write_->setFocus(Qt::OtherFocusReason);
    // What the last pager came to, told through Write, which has the keyboard between pagers:
    // a screen reader speaks a new name of the focused control (Qt sends a new description
    // without its text, and a list of labels is read only on request).
    if (ed_.form2.batch && ed_.form2.cmdWrite.enabled) {
        QString said = from_pc(ed_.form2.Label1.text).trimmed();
        const QString tally = from_pc(ed_.form2.lblTally.text);
        if (!said.isEmpty() && !tally.isEmpty()) said += QStringLiteral("  ");
        said += tally;
        const QString name =
            said.isEmpty() ? QStringLiteral("Write") : QStringLiteral("Write, ") + said;
        if (write_->accessibleName() != name) write_->setAccessibleName(name);
    }
    if (isVisible()) repaint();
}

std::function<void()> ProgrammingDialog::swap_write(std::function<void()> write) {
    std::swap(write, write_pager_);
    return write;
}

void ProgrammingDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog gives the keyboard back to the control that had it when it last closed: Exit
    // or the close button, whose space bar press would then close the batch again.
    if (write_->isVisibleTo(this) && write_->isEnabled()) write_->setFocus(Qt::OtherFocusReason);
}

void ProgrammingDialog::reject() {
    // Only an idle batch can be left; a transfer runs to its end.
    if (ed_.form2.open) {
        if (ed_.form2.cmdExit.visible && ed_.form2.cmdExit.enabled)
            fw_.forward([this] { ed_.programming_exit(); });
        if (ed_.form2.open) return;
    }
    QDialog::reject();
}

}  // namespace qrv47::ui
