/*
 * Builds the gang dialog's grid of board slots and wires each board's runner and the shared ledger
 * to it. Board threads never touch widgets: their listener callbacks and the ledger's events are
 * queued onto the window's thread through later, which updates the editor::GangPanel model and
 * then repaints one slot with render. A question or label prompt from a board's thread blocks that
 * thread on a promise that the window's thread fulfils; asking_ lets one through at a time, and
 * answer_mutex_ guards the promises and closing_. The destructor releases any waiting board before
 * the runners are destroyed, and only then drops the ledger callback.
 */
#include "ui/dialogs/gang_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "common/text_check.h"

namespace qrv47::ui {

namespace {
QString text(const std::string& s) {
    return QString::fromStdString(s);
}
QString colour_style(Rgb c) {
    // Used for a slot's outcome text, in the colour the panel picks for that outcome.
    return QStringLiteral("color: rgb(%1, %2, %3); font-weight: bold;").arg(c.r).arg(c.g).arg(c.b);
}
}  // namespace

template <typename F>
void GangDialog::later(F&& f) {
    // Queued: the call runs on the window's thread, and not at all once the dialog is gone.
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

GangDialog::GangDialog(station::GangLedger& ledger, std::vector<station::BoardSetup> boards,
                       Ask ask, QWidget* parent)
    : QDialog(parent),
      ledger_(ledger),
      panel_([&boards] {
          std::vector<std::string> ports;
          for (const station::BoardSetup& b : boards) ports.push_back(b.board);
          return ports;
      }()),
      ask_(std::move(ask)) {
    setObjectName(QStringLiteral("gangDialog"));
    setWindowTitle(QStringLiteral("Pager Program - %1 boards").arg(boards.size()));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    auto* help = new QLabel(QStringLiteral("Space: write every idle board.   1-%1: write that "
                                           "board alone.   Tab: the next board.   Esc: close.")
                                .arg(std::min<std::size_t>(boards.size(), 9)),
                            this);
    help->setObjectName(QStringLiteral("gangKeys"));
    help->setWordWrap(true);
    layout->addWidget(help);

    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    // At most four slots a row: with six boards, slot 5 (i = 4) lands at row 4 / 4 = 1, column 4 %
    // 4 = 0.
    const int columns = boards.size() > 4 ? 4 : static_cast<int>(boards.size());
    const QIcon error_icon = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    for (std::size_t i = 0; i < boards.size(); ++i) {
        SlotWidgets w;
        w.frame = new QFrame(this);
        w.frame->setObjectName(QStringLiteral("board%1").arg(i + 1));
        w.frame->setFrameShape(QFrame::StyledPanel);
        // StrongFocus lets Tab step from frame to frame and gives each frame the :focus border
        // that render styles.
        w.frame->setFocusPolicy(Qt::StrongFocus);
        w.frame->setMinimumWidth(220);
        auto* box = new QVBoxLayout(w.frame);
        w.title = new QLabel(
            QStringLiteral("<b>%1</b>  %2").arg(i + 1).arg(text(boards[i].board).toHtmlEscaped()),
            w.frame);
        w.state = new QLabel(w.frame);
        w.state->setObjectName(QStringLiteral("state"));
        w.capcodes = new QLabel(w.frame);
        w.capcodes->setObjectName(QStringLiteral("capcodes"));
        w.bar = new QProgressBar(w.frame);
        w.bar->setTextVisible(false);
        w.bar->setMaximumHeight(12);
        w.bar->setAccessibleName(text(editor::GangPanel::progress_name(static_cast<int>(i))));
        auto* outcome_row = new QHBoxLayout;
        w.icon = new QLabel(w.frame);
        // Hidden until render finds the board failed.
        w.icon->setPixmap(error_icon.pixmap(20, 20));
        w.icon->setVisible(false);
        w.outcome = new QLabel(w.frame);
        w.outcome->setObjectName(QStringLiteral("outcome"));
        w.outcome->setWordWrap(true);
        // Room for a failure's first line as the link words it, wrapped, from the start.
        w.outcome->setMinimumHeight(w.outcome->fontMetrics().lineSpacing() * 3);
        w.outcome->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        outcome_row->addWidget(w.icon, 0, Qt::AlignTop);
        outcome_row->addWidget(w.outcome, 1);
        w.tally = new QLabel(w.frame);
        w.tally->setObjectName(QStringLiteral("tally"));
        for (QWidget* child : {static_cast<QWidget*>(w.title), static_cast<QWidget*>(w.state),
                               static_cast<QWidget*>(w.capcodes), static_cast<QWidget*>(w.bar)})
            box->addWidget(child);
        box->addLayout(outcome_row);
        box->addWidget(w.tally);
        box->addStretch(1);
        grid->addWidget(w.frame, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
        // slots_ is filled in board order, so its indices match the panel's slots and runners_.
        slots_.push_back(w);
    }

    auto* bottom = new QHBoxLayout;
    tally_ = new QLabel(this);
    tally_->setObjectName(QStringLiteral("gangTally"));
    bottom->addWidget(tally_, 1);
    // The keys do the work: the buttons take no focus, so the space bar never presses one.
    write_ = new QPushButton(QStringLiteral("Write idle boards (Space)"), this);
    write_->setObjectName(QStringLiteral("gangWrite"));
    write_->setFocusPolicy(Qt::NoFocus);
    write_->setAutoDefault(false);
    // A click does just what the space bar does.
    connect(write_, &QPushButton::clicked, this, [this] { press(' '); });
    exit_ = new QPushButton(QStringLiteral("Exit (Esc)"), this);
    exit_->setObjectName(QStringLiteral("gangExit"));
    exit_->setFocusPolicy(Qt::NoFocus);
    exit_->setAutoDefault(false);
    // Exit goes through reject, so it is refused while any board is busy.
    connect(exit_, &QPushButton::clicked, this, &GangDialog::reject);
    bottom->addWidget(write_);
    bottom->addWidget(exit_);
    layout->addLayout(bottom);

    // The ledger tells every pager's start and end, from the board that has it.
    ledger_.on_event([this](const station::GangEvent& e) {
        // The event is copied into a queued call, since the ledger may call from a board's thread.
        later([this, e] {
            const int slot = panel_.slot_of(e.board);
            // A board that is not one of this dialog's slots is ignored.
            if (slot < 0) return;
            if (e.kind == station::GangEvent::Kind::Started)
                panel_.started(slot, e.capcode1, e.capcode2);
            else
                panel_.ended(slot, e.outcome, e.message);
            render(slot);
        });
    });
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const int slot = static_cast<int>(i);
        station::BoardRunner::Listener listener;
        listener.status = [this, slot](const std::string& t) {
            later([this, slot, t] {
                panel_.status(slot, t);
                render(slot);
            });
        };
        listener.progress = [this, slot](int value, int maximum) {
            later([this, slot, value, maximum] {
                panel_.progress(slot, value, maximum);
                render(slot);
            });
        };
        // Not queued: this runs on the board's thread and blocks it inside ask_for_board until the
        // answer comes.
        listener.ask = [this, slot](const std::string& question) {
            return ask_for_board(slot, question);
        };
        listener.done = [this, slot](const std::string& failure, bool count_reached,
                                     bool declined) {
            later([this, slot, failure, count_reached, declined] {
                panel_.done(slot, failure, count_reached, declined);
                // A failure cannot be missed: red, the error icon, and the bell.
                if (!failure.empty()) QApplication::beep();
                render(slot);
            });
        };
        // Only a job that asks each pager's label gets the prompt; it is set before the setup is
        // moved into its runner.
        if (boards[i].job && boards[i].job->labels_ask)
            boards[i].label = [this, slot] { return label_for_board(slot); };
        // boards[i] is moved from here and not read again in this iteration.
        runners_.push_back(
            std::make_unique<station::BoardRunner>(ledger_, std::move(boards[i]), listener));
    }
    // First paint of every slot, then the keyboard goes to board 1.
    for (std::size_t i = 0; i < slots_.size(); ++i) render(static_cast<int>(i));
    if (!slots_.empty()) slots_.front().frame->setFocus(Qt::OtherFocusReason);
}

GangDialog::~GangDialog() {
    // A board waiting for an answer nobody will give is told No, so its thread can end.
    {
        std::lock_guard<std::mutex> lock(answer_mutex_);
        closing_ = true;
        // Setting the value wakes the board blocked in reply.get(); the reset means the queued
        // answer finds no promise and does not set it a second time, which std::promise would
        // refuse with an exception.
        if (answer_) answer_->set_value(false);
        answer_.reset();
        // A pending label prompt ends as if cancelled.
        if (label_) label_->set_value(std::nullopt);
        label_.reset();
    }
    // Each board finishes its pager and ends its thread before the ledger forgets the dialog.
    runners_.clear();
    ledger_.on_event(nullptr);
}

bool GangDialog::ask_for_board(int slot, const std::string& question) {
    // Held through the whole wait, so a second board's question waits until the first is answered.
    std::lock_guard<std::mutex> turn(asking_);
    std::future<bool> reply;
    {
        std::lock_guard<std::mutex> lock(answer_mutex_);
        // After the destructor has begun, or with no way to ask, the answer is No at once.
        if (closing_ || !ask_) return false;
        answer_ = std::make_shared<std::promise<bool>>();
        reply = answer_->get_future();
    }
    // The board is named: the operator must know which pager the question is about.
    const std::string text = "Board " + std::to_string(slot + 1) + " (" +
                             panel_.boards().at(static_cast<std::size_t>(slot)).port + "):\r\n" +
                             question;
    later([this, text] {
        const bool yes = ask_(text);
        std::lock_guard<std::mutex> lock(answer_mutex_);
        // Checked under the lock: the destructor may already have answered No and cleared the
        // promise.
        if (answer_) answer_->set_value(yes);
        answer_.reset();
    });
    // Blocks this board's thread until the operator answers or the dialog closes.
    return reply.get();
}

std::optional<std::string> GangDialog::label_for_board(int slot) {
    // Shares asking_ with ask_for_board, so a label prompt and a question never show at once.
    std::lock_guard<std::mutex> turn(asking_);
    std::future<std::optional<std::string>> reply;
    {
        std::lock_guard<std::mutex> lock(answer_mutex_);
        if (closing_) return std::nullopt;
        label_ = std::make_shared<std::promise<std::optional<std::string>>>();
        reply = label_->get_future();
    }
    const QString board = QStringLiteral("Board %1 (%2)").arg(slot + 1).arg(
        QString::fromStdString(panel_.boards().at(static_cast<std::size_t>(slot)).port));
    later([this, board] {
        std::optional<std::string> label;
        // Asks again until a label passes or the operator cancels; "   " trims to empty, draws the
        // "the label is empty" warning, and the prompt comes back.
        for (;;) {
            bool ok = false;
            const QString text = QInputDialog::getText(
                this, QStringLiteral("Pager label"), board + QStringLiteral(": the pager's label"),
                QLineEdit::Normal, QString(), &ok);
            // Cancel leaves label as nullopt, which the board receives.
            if (!ok) break;
            const std::string typed = text.trimmed().toStdString();
            // The label is refused as the Job dialog refuses it.
            const auto why = typed.empty() ? std::optional<std::string>("the label is empty")
                                           : text_refusal("the label", typed);
            if (!why) {
                label = typed;
                break;
            }
            QMessageBox::warning(this, QStringLiteral("QRV47"), QString::fromStdString(*why));
        }
        std::lock_guard<std::mutex> lock(answer_mutex_);
        if (label_) label_->set_value(label);
        label_.reset();
    });
    return reply.get();
}

void GangDialog::press(char key) {
    for (int slot : panel_.boards_for_key(key)) {
        // A runner that does not start writing leaves its slot as it was.
        if (!runners_[static_cast<std::size_t>(slot)]->write()) continue;
        panel_.writing(slot);
        render(slot);
    }
}

void GangDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A held key's repeats are ignored, so holding the space bar starts one write and not one for
    // each repeat.
    if (key == Qt::Key_Space && !event->isAutoRepeat()) return press(' ');
    if (key >= Qt::Key_1 && key <= Qt::Key_9 && !event->isAutoRepeat())
        return press(static_cast<char>('1' + (key - Qt::Key_1)));
    // Tab, Esc and the rest take QDialog's usual course; Esc reaches reject.
    QDialog::keyPressEvent(event);
}

void GangDialog::reject() {
    if (panel_.any_busy()) return;
    QDialog::reject();
}

void GangDialog::closeEvent(QCloseEvent* event) {
    // The window's close button is refused while a board is busy, as Esc is.
    if (panel_.any_busy()) return event->ignore();
    QDialog::closeEvent(event);
}

void GangDialog::render(int slot) {
    const editor::BoardSlot& s = panel_.boards().at(static_cast<std::size_t>(slot));
    SlotWidgets& w = slots_.at(static_cast<std::size_t>(slot));
    w.state->setText(QString::fromLatin1(editor::GangPanel::state_text(s.state)));
    w.state->setStyleSheet(
        s.state == editor::BoardState::Idle ? QString() : QStringLiteral("font-weight: bold;"));
    w.capcodes->setText(
        s.capcode1.empty()
            ? QStringLiteral("capcodes -")
            : QStringLiteral("capcodes %1, %2").arg(text(s.capcode1), text(s.capcode2)));
    // Never 0, since a QProgressBar whose range is 0 to 0 shows as busy instead of a level.
    w.bar->setMaximum(s.maximum > 0 ? s.maximum : 1);
    // An idle board shows an empty bar; otherwise progress is clamped, so 150 against a maximum of
    // 100 shows 100.
    w.bar->setValue(s.state == editor::BoardState::Idle ? 0
                                                        : std::min(s.progress, w.bar->maximum()));
    w.outcome->setText(text(s.outcome));
    w.outcome->setToolTip(text(s.outcome));
    w.outcome->setStyleSheet(s.outcome.empty() ? QString()
                                               : colour_style(panel_.outcome_colour(slot)));
    // The icon follows the failed flag, not whether outcome text is present.
    w.icon->setVisible(s.failed);
    // A failed board is framed in red; the board with the keyboard in the focus colour.  Border
    // and padding add up to 3 pixels either way, so the focus moves nothing.
    w.frame->setStyleSheet(
        QStringLiteral("QFrame#board%1 { border: %2; border-radius: 3px; }"
                       "QFrame#board%1:focus { border: 3px solid %3; padding: 0px; }")
            .arg(slot + 1)
            .arg(s.failed ? QStringLiteral("2px solid red; padding: 1px")
                          : QStringLiteral("1px solid gray; padding: 2px"))
            .arg(palette().color(QPalette::Highlight).name()));
    w.tally->setText(QStringLiteral("Done: %1   Failed: %2").arg(s.done).arg(s.failures));
    const QString name = text(panel_.accessible_name(slot));
    w.frame->setAccessibleName(name);
    w.frame->setToolTip(name);
    // Every slot repaint also refreshes the dialog's tally and the Exit button.
    render_tally();
}

void GangDialog::render_tally() {
    tally_->setText(text(panel_.tally_text()));
    // Exit is disabled exactly when reject would refuse.
    exit_->setEnabled(!panel_.any_busy());
}

}  // namespace qrv47::ui
