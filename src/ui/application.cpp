#include "ui/application.h"

#include "station/verify_report.h"
#include "ui/dialogs/board_batch.h"
#include "ui/dialogs/gang_dialog.h"

#include "station/off_thread.h"
#include "ui/dialogs/job_dialog.h"
#include "ui/dialogs/register_window.h"

#include <QTimer>
#include <ctime>
#include <iostream>

#include "editor/product_texts.h"
#include "image/addresses.h"
#include "image/capcode.h"
#include "image/capcode_clash.h"
#include "station/batch_log.h"
#include "station/capcode_advance.h"
#include "station/fault_point.h"
#include "station/output_target.h"
#include "station/pager_backup.h"
#include "station/pager_outcome.h"
#include "station/pager_replacement.h"
#include "station/rehearsal.h"
#include "station/settings_file.h"
#include "station/settings_precedence.h"
#include "ui/dialogs/replace_pager_dialog.h"

namespace qrv47::ui {

namespace {
// A "Verify Error!" box's details name this many differing bytes, then count the rest.
constexpr std::size_t kVerifyDetailsShown = 5;
}  // namespace

Application::Application(QtOperator& op, AppOptions options, std::string program_folder)
    : op_(op),
      options_(std::move(options)),
      register_(op, {options_.link.register_location, program_folder, options_.register_read_only(),
                     "qrv47", editor::program_version()}),
      settings_(station::settings_file_path(program_folder)),
      folder_(program_folder) {
    given_ = options_;
    // A rehearsal keeps no log or backups (one rule for both programs).
    if (!options_.simulated_as_real) station::leave_out_production_records(options_.link, false);
    ed_ = std::make_unique<editor::Editor>(
        op_, editor::Editor::Config{options_.link.link, std::move(program_folder),
                                    options_.link.simulate});
    // The batch dialog's choice is kept from one session to the next.
    const auto settings = station::load_settings(settings_);
    const auto confirm = settings.find(station::kSettingConfirmEachGoodPager);
    ed_->confirm_each_good_pager = confirm == settings.end() || confirm->second != "no";
    ed_->confirm_choice_changed = [this](bool on) {
        const Status s = station::save_setting(settings_, station::kSettingConfirmEachGoodPager,
                                               on ? "yes" : "no");
        if (!s) op_.message("The setting could not be kept: " + s.message(), Icon::Warning);
    };
    ed_->check_output_path = [](const std::string& path, editor::Editor::Output kind) {
        return station::check_output(path, kind == editor::Editor::Output::Table
                                               ? station::OutputKind::Table
                                               : station::OutputKind::ConfigText);
    };
    // The window is built at its design size; its geometry is the reference for resizing.
    // The hidden pages are built once the window is on the screen (start_link), so the
    // window paints sooner.
    window_ = std::make_unique<MainWindow>(*ed_, op_, nullptr, true);
    // --trace: every bus transaction or frame on standard error, as qrv47ctl prints them.
    session_ = std::make_unique<station::LinkSession>(
        *ed_, op_, options_.link, [](const std::string& line) { std::cerr << line << '\n'; });
    jobs_ = std::make_unique<station::JobDesk>(
        *ed_, register_, op_,
        station::JobDesk::Setup{options_.link.register_location, ed_->state.program_folder,
                                options_.register_read_only(),
                                [this] { return op_.choose_printer(); }},
        [this](const std::function<Status()>& work) { return off_thread(work); });
    window_->show_jobs = [this] { show_jobs(); };
    window_->settings_changed = [this] { take_new_settings(); };
    window_->show_register = [this] { show_register(); };
}

Status Application::off_thread(const std::function<Status()>& work) {
    ed_->set_waiting(true);
    const Status s = station::off_thread(op_, work);
    ed_->set_waiting(false);
    return s;
}

void Application::show_jobs() {
    editor::JobPanel panel(*jobs_);
    JobDialog dialog(panel, *ed_, *window_, window_.get());
    // A job's pager shows its progress in the Job dialog, not in a batch dialog over it.
    const auto progress = op_.hooks.progress;
    const auto note = op_.hooks.note;
    op_.hooks.progress = [&dialog] { dialog.show_progress(); };
    op_.hooks.note = [&dialog](const std::string& text) { dialog.show_note(text); };
    // A job on the station's one board is the Job dialog's own batch, pager by pager.
    const auto batch = std::move(ed_->gang_batch);
    ed_->gang_batch = nullptr;
    if (options_.boards.size() > 1) ed_->gang_batch = batch;
    dialog.exec();
    ed_->gang_batch = batch;
    op_.hooks.progress = progress;
    op_.hooks.note = note;
    // The window's batches are ordinary ones again.
    jobs_->finish();
    window_->render();
}

void Application::show_register() {
    editor::RegisterSearch search(
        [this](reg::Register*& out) { return jobs_->lookup(out); },
        [this](const std::function<Status()>& work) { return off_thread(work); });
    RegisterWindow window(search, window_.get());
    window.exec();
}

Application::~Application() {
    session_.reset();
    window_.reset();
}

void Application::start_editor() {
    if (load_started) load_started();
    window_->capture_reference();
    // Defaults, the first band, every control bound, the start-up logo; then the caption.
    ed_->start_up();
    window_->render();
    window_->show_link_state();
}

void Application::start_link_after_first_paint() {
    window_->first_paint = [this] { start_link(); };
    QTimer::singleShot(500, window_.get(), [this] { start_link(); });
}

void Application::start_link() {
    if (link_started_) return;
    link_started_ = true;
    window_->first_paint = nullptr;
    window_->build_pages();
    // The probe (with the link's timing calibrated first).  A board that does not answer is
    // reported; the editor stays usable and the Pager commands try again when used.
    // The window's link lets go of the board while a board runner has it (run_board_batch).
    op_.hooks.pump = [this] {
        if (session_) session_->pump();
    };
    // "Verify Error!" names the differing fields as qrv47ctl does, the first few of them.
    op_.hooks.verify_details = [this] {
        if (!session_) return std::string();
        return station::verify_failure_text(
            station::describe_verify_failure(session_->operations(), kVerifyDetailsShown));
    };
    window_->connection_tick = [this] {
        if (session_) session_->connection_check();
    };
    open_link();

    ed_->load_default_table();
    window_->render();
    if (!options_.file.empty()) window_->forward([this] { ed_->open_path(options_.file); });

    window_->after_pager_command = [this] {
        // Another program may follow a batch in the simulated pager's memory file.
        if (options_.link.simulate && !options_.link.memfile.empty()) session_->finish();
    };
    if (!options_.link.log.empty()) {
        // Opened before the first pager, as qrv47ctl opens it: a log that cannot be written is
        // said at once, not after a pager has been programmed.
        if (Status s = log_.open(options_.link.log, log_context()); !s)
            op_.message(s.message(), Icon::Error);
    }
    // Opened before the first pager too; one that cannot be opened is said now, and tried
    // again before every pager.
    register_.waiting = [this](bool on) { ed_->set_waiting(on); };
    register_.open();
    ed_->hold_table_during_batch(!options_.rehearsal());
    window_->replace_pager = [this] { replace_pager(); };
    ed_->set_bookkeeping({[this] { return before_pager(); }, [this] { return after_pager(); },
                          [this] { register_.show_next(*ed_); }, [this] { register_.abandon(); }});
    route_batches();
    if (load_finished) load_finished();
}

void Application::open_link() {
    session_->start();
    window_->show_link_port(session_->link_name(), session_->port_name());
    // The register marks a pager's capcodes before the first byte of its write.
    session_->set_write_claim([this](const PagerImage& image) { return register_.claim(image); });
    // A pager that comes back is asked about before anything is written over it.
    session_->set_pager_check(
        [this](const PagerImage& pager) { return register_.check_returned(pager); });
}

void Application::take_new_settings() {
    AppOptions next = given_;
    std::vector<std::string> warnings;
    if (Status s = apply_station_settings(next, folder_, warnings); !s) {
        op_.message(s.message() + "; the window goes on as it was set up", Icon::Error);
        return;
    }
    options_.link.station_name = next.link.station_name;
    options_.boards = next.boards;
    route_batches();
    if (next.link.log != options_.link.log) {
        // The next pager's line goes to the new log, opened now so a log that cannot be
        // written is said before a pager is programmed (and again before each pager).
        log_ = station::ProductionLog{};
        options_.link.log = next.link.log;
        if (!options_.link.log.empty())
            if (Status s = log_.open(options_.link.log, log_context()); !s)
                op_.message(s.message(), Icon::Error);
    }
    if (next.link.port != options_.link.port || next.link.backup_dir != options_.link.backup_dir) {
        if (!next.link.backup_dir.empty())
            if (Status s = station::check_backup_folder(next.link.backup_dir); !s) {
                op_.message(s.message() + "; pagers are backed up as before", Icon::Error);
                next.link.backup_dir = options_.link.backup_dir;
            }
        options_.link.port = next.link.port;
        options_.link.backup_dir = next.link.backup_dir;
        if (link_started_) {
            // The board on the new port, found as at start-up.
            session_ = std::make_unique<station::LinkSession>(
                *ed_, op_, options_.link,
                [](const std::string& line) { std::cerr << line << '\n'; });
            open_link();
        }
    }
}

station::LogContext Application::log_context() const {
    // A job's pagers name the job's table, as `qrv47ctl batch --job` does.
    const std::string& table =
        jobs_->running_table().empty() ? ed_->state.current_file : jobs_->running_table();
    return {table, session_->link_name(), session_->port_name(),
            station::station_name(options_.link), station::station_user()};
}

bool Application::before_pager() {
    session_->forget_last_transfer();
    // A pager is never programmed that the log cannot take.
    if (!options_.link.log.empty() && !log_.is_open()) {
        if (Status s = log_.open(options_.link.log, log_context()); !s) {
            op_.message(s.message() + "; no pager is written", Icon::Error);
            return false;
        }
    }
    // Nor one the register cannot take; a batch pager's capcodes are taken here.
    if (!register_.before(*ed_)) return false;
    capcode1_ = ed_->txtAddr[0].text;
    capcode2_ = ed_->txtAddr[1].text;
    op_.start_recording();
    return true;
}

bool Application::after_pager() {
    std::vector<station::ShownText> shown;
    for (const auto& s : op_.recorded) shown.push_back({s.text, s.question, s.answer});
    // The box that closes the transfer shows once the pager is kept.
    if (!ed_->pending_message().empty()) shown.push_back({ed_->pending_message(), false, false});
    const station::PagerOutcome outcome =
        station::classify_pager(ed_->transfer.operation_failed, session_->operations().last_facts(),
                                shown, session_->stopped_by_check());
    // The register first: every station asks it before each pager, so a window closed between
    // the record and the table's save still has the next batch pass over these capcodes.
    // Then the advance into the table, whatever became of the record; then the log.
    bool go_on = register_.after(*ed_, *session_, outcome, log_context());
    // A rehearsal (--simulate) leaves the table as it is for the real run, as qrv47ctl's
    // does; the advance stays in the window's image, which shows it as unsaved.
    if (ed_->form2.batch && !ed_->transfer.operation_failed && !options_.rehearsal()) {
        const std::string& table = ed_->state.current_file;
        if (!table.empty()) {
            // Under the lock the batch holds from its dialog's opening.
            fileio::FileLock lock = ed_->take_table_lock();
            const Status s = station::keep_capcode_advance(table, ed_->image, &lock);
            ed_->give_table_lock(std::move(lock));
            if (!s) {
                op_.message(s.message() + "; the batch stops", Icon::Error);
                go_on = false;
            } else {
                ed_->capcode_advance_saved();
                station::fault_point("after-save");
            }
        }
    }
    if (!options_.link.log.empty()) {
        if (Status s = log_pager(outcome); !s) {
            op_.message(s.message() + "; the batch stops", Icon::Error);
            go_on = false;
        }
    }
    return go_on;
}

void Application::replace_pager() {
    if (ed_->state.AutoIncrease1 || ed_->state.AutoIncrease2) {
        op_.message("A replacement is one pager: untick the capcode increase first.",
                    Icon::Warning);
        return;
    }
    ReplacePagerDialog dialog(op_, window_.get());
    if (dialog.exec() != QDialog::Accepted) return;
    station::Replacement plan;
    if (!register_.start_replacement(dialog.capcode(), dialog.reason(), plan)) return;
    const PagerImage table = ed_->image;
    station::apply_replacement(plan, ed_->image);
    ed_->read_capcode();
    window_->render();
    window_->pager_write();
    register_.end_replacement();
    // The lost pager's configuration and capcodes were for that write: the window keeps its
    // own table.
    ed_->image = table;
    ed_->apply_loaded_band();
    ed_->init_ctl();
    window_->render();
}

Status Application::log_pager(const station::PagerOutcome& outcome) {
    station::BatchRecord record;
    record.time = std::time(nullptr);
    record.capcode1 = capcode1_;
    record.capcode2 = capcode2_;
    record.outcome = outcome.outcome;
    record.backup = session_->last_backup();
    record.message = outcome.message;
    record.job = register_.last_job_name();
    record.label = register_.last_label();
    Status s = log_.is_open() ? Status::ok() : log_.open(options_.link.log, log_context());
    if (s) {
        log_.set_context(log_context());
        s = log_.append(record);
    }
    return s;
}

void Application::route_batches() {
    // Every batch's pagers are written by board runners, off the window's thread.
    ed_->gang_batch = [this] {
        if (options_.boards.size() > 1)
            run_gang();
        else
            run_board_batch();
    };
}

station::GangLedger::KeepAdvance Application::keep_advance(const std::string& table, bool job) {
    // The advance goes into the table after every good pager, under the lock the batch holds
    // (the boards' saves take turns in the ledger); a rehearsal leaves the table alone, and a
    // job's capcodes are its block's in the register, not a table's.
    if (options_.rehearsal() || job || table.empty()) return {};
    return [this, table](const PagerImage& advance) {
        fileio::FileLock lock = ed_->take_table_lock();
        Status s = station::keep_capcode_advance(table, advance, &lock);
        ed_->give_table_lock(std::move(lock));
        return s;
    };
}

station::BoardSetup Application::board_setup(const std::string& table,
                                             const std::optional<reg::Job>& job) const {
    station::BoardSetup b;
    b.link = options_.link;
    b.folder = folder_;
    b.rehearsal = options_.register_read_only();
    b.program = "qrv47";
    b.version = editor::program_version();
    b.table = table;
    b.image = ed_->image;
    b.increased = {ed_->state.AutoIncrease1, ed_->state.AutoIncrease2};
    b.job = job;
    // Asked by the window before the batch opened, and answered Yes.
    if (const auto clash = duplicate_enabled_capcodes(ed_->image))
        b.accepted.push_back(duplicate_capcode_question(*clash));
    return b;
}

void Application::run_board_batch() {
    const std::string table = ed_->state.current_file;
    const std::array<bool, 2> increased{ed_->state.AutoIncrease1, ed_->state.AutoIncrease2};
    station::GangLedger::KeepAdvance keep = keep_advance(table, false);
    if (keep)
        keep = [save = std::move(keep)](const PagerImage& advance) {
            Status s = save(advance);
            if (s) station::fault_point("after-save");
            return s;
        };
    station::GangLedger ledger(ed_->image, increased, std::nullopt, keep);
    if (!options_.link.log.empty()) {
        if (Status s = ledger.log().open(options_.link.log, log_context()); !s) {
            op_.message(s.message() + "; no pager is written", Icon::Error);
            return;
        }
    }
    station::BoardSetup board = board_setup(table, std::nullopt);
    board.sole = true;
    board.board = session_->port_name();
    // The board is the runner's while the batch runs: the window's link lets go of its port
    // (a parallel port is held exclusively) and is set up again afterwards, finding the
    // simulated pager as the batch left it in its memory file.
    auto tick = std::move(window_->connection_tick);
    window_->connection_tick = nullptr;
    session_.reset();
    {
        BoardBatch batch(*ed_, op_, *window_, ledger, std::move(board), static_cast<bool>(keep));
        batch.exec();
    }
    session_ = std::make_unique<station::LinkSession>(
        *ed_, op_, options_.link, [](const std::string& line) { std::cerr << line << '\n'; });
    open_link();
    window_->connection_tick = std::move(tick);
}

void Application::run_gang() {
    // The parallel port's adapter is one board on one bus.
    if (options_.link.link == LinkType::Lpt) {
        op_.message(
            "The lpt link programs with one board: choose one in Pager > Station "
            "settings (several boards need the usb link).",
            Icon::Error);
        return;
    }
    // The Job dialog's Write: every board programs the job's pagers.
    const std::optional<reg::Job>& job = jobs_->running_job();
    const std::string table = job ? job->table_file : ed_->state.current_file;
    const std::array<bool, 2> increased{ed_->state.AutoIncrease1, ed_->state.AutoIncrease2};
    const station::GangLedger::KeepAdvance keep = keep_advance(table, job.has_value());
    station::GangLedger ledger(ed_->image, increased, std::nullopt, keep);
    if (!options_.link.log.empty()) {
        if (Status s = ledger.log().open(options_.link.log, log_context()); !s) {
            op_.message(s.message() + "; no pager is written", Icon::Error);
            return;
        }
    }
    std::vector<station::BoardSetup> boards;
    for (std::size_t k = 0; k < options_.boards.size(); ++k) {
        station::BoardSetup b = board_setup(table, job);
        b.board = options_.boards[k];
        b.index = static_cast<int>(k);
        boards.push_back(std::move(b));
    }
    // The window's own link leaves the boards alone meanwhile: one of them may be its port.
    auto tick = std::move(window_->connection_tick);
    window_->connection_tick = nullptr;
    int done = 0;
    {
        GangDialog dialog(
            ledger, std::move(boards),
            [this](const std::string& question) {
                return op_.ask_yes_no(question, Icon::Question);
            },
            window_.get());
        dialog.exec();
        done = dialog.panel().done();
    }
    window_->connection_tick = std::move(tick);
    // The window goes on where the gang stopped (a job's next pager is the register's).
    if (job) return;
    const PagerImage advance = ledger.advance();
    for (int slot = 0; slot < 2; ++slot)
        if (increased[static_cast<std::size_t>(slot)])
            store_capcode(ed_->image, slot, read_capcode_value(advance, slot));
    if (keep && done > 0) ed_->capcode_advance_saved();
}

}  // namespace qrv47::ui
