#pragma once
// The window's batch on the station's one board: the "Pager Program" dialog as ever (its
// captions, the space bar on Write, the tally, quiet good pagers), while every pager is
// written by a board runner on the board's own thread.  The window's thread only paints, takes
// keys and answers what the board asks (the checks on the pager, a returned pager): a board or
// register that stops answering shows as a pager under way and never freezes the window.
//
// What the board reports comes back through the window's event queue; the dialog's view-model
// (the editor's form2) is changed only here, on the window's thread.

#include <QObject>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/operator.h"

#include "pipeline/board_runner.h"
#include "pipeline/pager_run.h"

namespace qrv47::editor {
class Editor;
}

namespace qrv47::ui {

class MainWindow;
class QtOperator;

class BoardBatch : public QObject {
public:
    // `advance_kept`: each good pager's advance goes into the table (the ledger's keep), so
    // the window's capcodes count as saved after it.
    BoardBatch(editor::Editor& ed, QtOperator& op, MainWindow& window, station::GangLedger& ledger,
               station::BoardSetup board, bool advance_kept);
    // The board ends its thread; the dialog never closes while a pager is under way.
    ~BoardBatch() override;

    // Opens the batch dialog and runs it until Exit (or a stop).
    void exec();
    // Good pagers this batch wrote.
    int written() const { return written_; }

private:
    // The dialog's Write: one pager, unless one is under way.
    void write();
    // On the window's thread, once the board has told the pager's end.
    void pager_done(const std::string& failure);
    void show_result(const pipeline::PagerResult& r);
    // The next pager's capcodes, where the board goes on.
    void show_next();
    // Asks on the window's thread, for the board's thread, which waits for the answer.
    bool ask_for_board(const std::string& question, Icon icon);
    void render();
    template <typename F>
    void later(F&& f);

    editor::Editor& ed_;
    QtOperator& op_;
    MainWindow& window_;
    station::GangLedger& ledger_;
    bool advance_kept_;
    int written_ = 0;
    std::optional<pipeline::PagerResult> result_;  // the pager's, until its done
    // What the pager's transfer said, shown once its books are kept.
    std::vector<std::pair<std::string, Icon>> said_;
    std::string verify_details_;  // the last "Verify Error!"'s differing bytes
    // A question the board waits on; answered No if the batch ends first, so the board's
    // thread can end.
    std::mutex asking_;
    std::shared_ptr<std::promise<bool>> pending_;
    bool ending_ = false;
    std::unique_ptr<station::BoardRunner> runner_;
};

}  // namespace qrv47::ui
