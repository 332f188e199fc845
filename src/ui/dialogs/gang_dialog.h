#pragma once
// The gang dialog: a batch over the station's several programmer boards.  One slot per board
// shows its port, what it does, the capcodes of the pager there, a progress bar, its last
// outcome in colour (a failure red, with the error icon and the bell) and its tally.  The
// space bar writes every idle board, keys 1-9 that board alone; Tab goes from slot to slot,
// Esc closes (not while a board writes).  Each board runs on a thread of its own
// (station::BoardRunner); what it tells comes to the window's thread as queued calls, so the
// window keeps painting while boards run.

#include <QDialog>
#include <memory>
#include <vector>

#include "editor/gang_panel.h"
#include "station/board_runner.h"
#include "station/gang_batch.h"

class QLabel;
class QProgressBar;
class QFrame;
class QPushButton;

namespace qrv47::ui {

class GangDialog : public QDialog {
    Q_OBJECT
public:
    GangDialog(station::GangLedger& ledger, std::vector<station::BoardSetup> boards,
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

    station::GangLedger& ledger_;
    editor::GangPanel panel_;
    std::vector<SlotWidgets> slots_;
    QLabel* tally_ = nullptr;
    QPushButton* write_ = nullptr;
    QPushButton* exit_ = nullptr;
    std::vector<std::unique_ptr<station::BoardRunner>> runners_;
};

}  // namespace qrv47::ui
