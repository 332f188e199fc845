#pragma once
// One run of the window: the editor, the programmer link and the main window, started in the
// order the window's load step has.

#include <functional>
#include <memory>
#include <string>

#include "editor/editor.h"
#include "pipeline/board_runner.h"
#include "station/batch_log.h"
#include "station/job_desk.h"
#include "station/link_session.h"
#include "station/pager_outcome.h"
#include "station/pager_register.h"
#include "ui/app_options.h"
#include "ui/main_window.h"
#include "ui/qt_operator.h"

namespace qrv47::ui {

class Application {
public:
    Application(QtOperator& op, AppOptions options, std::string program_folder);
    ~Application();

    // The load step, in two halves: the editor with its defaults bound (before the window is
    // first shown), then the probe of the programmer and default.tbl (with the window on the
    // screen, so that their messages have a window and the window paints at once).
    void start_editor();
    void start_link();
    // start_link once the window has painted itself, or half a second after this call if it
    // has not (a window that is never exposed still probes and loads default.tbl).
    void start_link_after_first_paint();
    void start_up() {
        start_editor();
        start_link();
    }
    // Told when the load step starts (the splash's closing timer starts then) and ends.
    std::function<void()> load_started, load_finished;

    MainWindow& window() { return *window_; }
    editor::Editor& editor() { return *ed_; }
    station::LinkSession& session() { return *session_; }
    station::JobDesk& jobs() { return *jobs_; }
    // Pager > Job… and Pager > Register… (what their menu items run).
    void show_jobs();
    void show_register();
    // The options the command line gave, before the station's settings filled the rest: a
    // change of the settings is applied under them (the command line still wins).
    void set_command_line(AppOptions given) { given_ = std::move(given); }
    // Pager > Station settings… saved: the log, backups, port, station name and boards take
    // effect now; the link and the register when the window next starts (the dialog says so).
    void take_new_settings();

private:
    // The editor's bookkeeping around every pager a Write programs.
    bool before_pager();
    bool after_pager();
    Status log_pager(const station::PagerOutcome& outcome);
    // Pager > Replace pager…: the lost pager's capcode and the reason asked, then one write
    // with its capcodes; the table keeps its own afterwards.
    void replace_pager();
    // A batch on the station's several boards: the gang dialog, one thread per board.
    void run_gang();
    // A batch on the station's one board: the batch dialog, its pagers on a board runner.
    void run_board_batch();
    // Sets the editor's batches to run on board runners (the gang's or the one board's).
    void route_batches();
    // The ledger's save of the advance into `table`; empty when nothing is saved.
    station::GangLedger::KeepAdvance keep_advance(const std::string& table, bool job);
    // One board's setup for a batch from the window's image and capcode choices.
    station::BoardSetup board_setup(const std::string& table,
                                    const std::optional<reg::Job>& job) const;
    station::LogContext log_context() const;
    // The link session over options_.link, wired to the register and the window, and probed.
    void open_link();

    QtOperator& op_;
    AppOptions options_;
    AppOptions given_;
    std::unique_ptr<editor::Editor> ed_;
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<station::LinkSession> session_;
    station::ProductionLog log_;
    station::PagerRegister register_;
    std::string settings_;  // the settings file
    std::string folder_;    // the program folder
    bool link_started_ = false;
    std::string capcode1_, capcode2_;
    std::unique_ptr<station::JobDesk> jobs_;
    // Register work off the window's thread, the window refusing Pager commands meanwhile.
    Status off_thread(const std::function<Status()>& work);
};

}  // namespace qrv47::ui
