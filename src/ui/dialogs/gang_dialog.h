#pragma once
// The gang dialog: a batch over the station's several programmer boards.  One slot per board
// shows its port, what it does, the capcodes of the pager there, a progress bar, its last
// outcome in colour (a failure red, with the error icon and the bell) and its tally.  The
// space bar writes every idle board, keys 1-9 that board alone; Tab goes from slot to slot,
// Esc closes (not while a board writes).  Each board runs on a thread of its own
// (station::BoardRunner); what it tells comes to the window's thread as queued calls, so the
// window keeps painting while boards run.  A board's question (a pager that comes back) is
// asked on the window's thread, one board's at a time; that board waits for the answer while
// the others go on.

#include <QDialog>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "editor/gang_panel.h"
#include "pipeline/board_runner.h"
#include "station/gang_batch.h"

class QLabel;
class QProgressBar;
class QFrame;
class QPushButton;

namespace qrv47::ui {

class GangDialog : public QDialog {
    Q_OBJECT
public:
    // Asks the operator a yes/no question (the window's operator), on the window's thread.
    using Ask = std::function<bool(const std::string& question)>;
    GangDialog(station::GangLedger& ledger, std::vector<station::BoardSetup> boards, Ask ask,
               QWidget* parent = nullptr);
    ~GangDialog() override;

    const editor::GangPanel& panel() const { return panel_; }
    // What a key does (the space bar, 1-9); the key handler and the tests use it.
    void press(char key);
    // Not while a board writes: its pager would be left without anyone watching it.
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct SlotWidgets {
        QFrame* frame = nullptr;
        QLabel* title = nullptr;
        QLabel* state = nullptr;
        QLabel* capcodes = nullptr;
        QProgressBar* bar = nullptr;
        QLabel* icon = nullptr;
        QLabel* outcome = nullptr;
        QLabel* tally = nullptr;
    };

    void render(int slot);
    void render_tally();
    // From a board's thread, onto the window's.
    template <typename F>
    void later(F&& f);
    // A board's question, from its thread: asked on the window's, the board waiting.
    bool ask_for_board(int slot, const std::string& question);
    // A job's pager label, from the board's thread: typed on the window's (a scanner types it
    // and presses Enter), the board waiting; nullopt when cancelled.
    std::optional<std::string> label_for_board(int slot);

    station::GangLedger& ledger_;
    editor::GangPanel panel_;
    std::vector<SlotWidgets> slots_;
    QLabel* tally_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* exit_ = nullptr;
    Ask ask_;
    std::mutex asking_;  // one board's question at a time
    std::mutex answer_mutex_;
    std::shared_ptr<std::promise<bool>> answer_;  // the question on screen, or none
    std::shared_ptr<std::promise<std::optional<std::string>>> label_;  // the label asked
    bool closing_ = false;
    std::vector<std::unique_ptr<station::BoardRunner>> runners_;
};

}  // namespace qrv47::ui
