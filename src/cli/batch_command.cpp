// batch: the programming dialog's batch mode from a shell, pager after pager with capcode 1
// and/or 2 increased after each good one.
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/batch_front_end.h"
#include "cli/batch_interrupt.h"
#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "cli/register_setup.h"
#include "image/capcode.h"
#include "pipeline/pager_run.h"
#include "station/batch_log.h"
#include "station/capcode_advance.h"
#include "station/fault_point.h"
#include "station/production_job.h"
#include "station/register_location.h"
#include "station/settings_precedence.h"

namespace qrv47::cli {

namespace {

const char* const kSeatNext = "Seat the next pager and press Enter";

// False when the operator ends the batch.
bool next_pager_seated(CliOperator& op) {
    op.line(std::string(kSeatNext) + " (or q and Enter to finish)");
    std::string reply;
    if (!std::getline(std::cin, reply)) return false;
    return reply != "q" && reply != "Q";
}

}  // namespace

std::string no_such_job(const std::string& name) {
    return "No job named " + name + " is in the register (qrv47ctl job list).";
}

int cmd_batch(const Args& a, CliOperator& op) {
    // A simulated pager is a rehearsal too: FILE stays as it is for the real run.
    return run_batch(a, op, !a.station.simulate && !a.dry_run);
}

namespace {

// What became of the pagers of one run, for its summary.
struct Tally {
    int verified = 0;
    int failed = 0;
};

void print_summary(const editor::Editor& ed, const Tally& t, CliOperator& op) {
    std::string next = "capcode 1 " + ed.txtAddr[0].text;
    if (ed.state.AutoIncrease2) next += ", capcode 2 " + ed.txtAddr[1].text;
    op.line("Batch interrupted: " + std::to_string(t.verified) + " pager(s) verified, " +
            std::to_string(t.failed) + " failed; the next run continues at " + next);
}

}  // namespace

int run_batch(const Args& a, CliOperator& op, bool keep_in_file) {
    if (a.ports.size() > 1) return run_gang(a, op, keep_in_file);
    // The first Ctrl+C ends the run after the pager in progress; the second aborts it, from
    // the link's next wait.
    BatchInterrupt interrupt;
    return run_board_batch(a, op, keep_in_file, nullptr, nullptr);
}

int run_board_batch(const Args& a_in, CliOperator& op, bool keep_in_file,
                    station::GangLedger* shared, station::BoardRun* counted) {
    // A rehearsal reads the register, to show where the batch would continue, and never
    // writes it.
    const bool rehearsal = register_rehearsal(a_in);
    Args a = a_in;
    std::unique_ptr<reg::Register> reg;
    std::optional<reg::Job> job;
    station::JobTable job_table;
    std::string file;
    if (!a.job_name.empty()) {
        // A job's batch programs the job's table with capcode 1 from its block; there is no
        // FILE of the operator's to save the advance into.
        if (!open_cli_register(a, rehearsal, op, reg, /*lookup=*/true)) return kFailed;
        if (Status s = reg->job_find(a.job_name, job); !s || !job) {
            op.message(s ? no_such_job(a.job_name) : s.message(), Icon::Error);
            return kFailed;
        }
        // A list's pager gets its whole image from its row (the register's bookkeeping makes
        // it); the table file only starts the editor.
        if (Status s = job_table.write(*job); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
        file = job_table.path();
        a.increase1 = true;
        keep_in_file = false;
    } else {
        file = a.operands[0];
    }
    auto ed = start_editor(op, link_of(a));
    // FILE is this run's from the first pager to the last: a second batch on the same table
    // is told it is in use instead of programming the same capcodes.
    // A gang's table is held by the run, which keeps the shared advance in it.
    if (keep_in_file && !shared) ed->hold_table_lock(true);
    if (!open_table(*ed, file)) return kFailed;
    if (!backup_folder_ready(a, op)) return kFailed;
    CliLinkSession session(*ed, op, link_options(a));
    set_up_session(session, a, op);
    // A gang's board that does not answer still takes its pager, whose write then fails as any
    // failed pager does: on record and in the log, so the board leaves a trace.
    const std::size_t said_before_start = op.shown().size();
    const bool started = session.start();
    if (!started) {
        if (!shared) return kFailed;
        if (counted) {
            counted->started = false;
            if (op.shown().size() > said_before_start)
                counted->reason = op.shown()[said_before_start].text;
        }
    }

    // A board alone has a ledger of its own: the advance it keeps in FILE after each verified
    // pager, its log, its pager lines.  A gang's boards share the run's.
    std::optional<station::GangLedger> own;
    if (!shared) {
        station::GangLedger::KeepAdvance keep;
        // The next run starts where this one stopped: the advanced capcodes go back into FILE,
        // and nothing else of what programming did to the editor's image.  Under the lock the
        // batch holds for its whole run; the save gives back the lock on the file as saved.
        if (keep_in_file)
            keep = [&file, &ed](const PagerImage& advance) {
                fileio::FileLock lock = ed->take_table_lock();
                const Status s = station::keep_capcode_advance(file, advance, &lock);
                ed->give_table_lock(std::move(lock));
                if (s) station::fault_point("after-save");
                return s;
            };
        own.emplace(ed->image, std::array<bool, 2>{a.increase1, a.increase2}, std::nullopt, keep);
        own->on_event([&op](const station::GangEvent& e) {
            if (e.kind != station::GangEvent::Kind::Ended) return;
            op.info("Pager " + std::to_string(e.pager) + ": " + e.outcome + " (" +
                    (e.row ? "row " + std::to_string(e.row) + ", " : "") + "capcode 1 " +
                    e.capcode1 + ", capcode 2 " + e.capcode2 + ")" +
                    (e.backup.empty() ? "" : ", backup " + e.backup));
        });
    }
    station::GangLedger& ledger = shared ? *shared : *own;
    const std::string board = shared ? a.ports.front() : session.port_name();
    // Opened before the first pager, so a run never programs pagers it cannot log.  A
    // rehearsal programs nothing and logs nothing.
    station::LogContext context{job ? job->table_file : file, session.link_name(), board,
                                station::station_name(a.station), station::station_user()};
    if (!shared && !a.station.log.empty() && !a.dry_run) {
        if (Status s = ledger.log().open(a.station.log, context); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
    }
    if (!reg && !open_cli_register(a, rehearsal, op, reg)) return kFailed;
    std::optional<station::BatchRegister> book;
    if (reg) {
        // The boards of a gang are one process: each holds its capcodes as its own run.
        book.emplace(*reg, shared ? station::board_holder() : station::this_holder(), rehearsal,
                     std::array<bool, 2>{a.increase1, a.increase2});
        if (job) book->set_job(*job);
        // A server that does not answer holds the run up at most a couple of seconds after
        // Ctrl+C (the statement is given up, the capcodes stay taken).  The second Ctrl+C gets
        // the same grace: an answering server still takes the aborted pager's record.
        auto stopped_at = std::make_shared<std::optional<std::chrono::steady_clock::time_point>>();
        reg->set_cancel_check([stopped_at] {
            if (!BatchInterrupt::stop_requested()) return false;
            const auto now = std::chrono::steady_clock::now();
            if (!*stopped_at) *stopped_at = now;
            return now - **stopped_at > std::chrono::seconds(2);
        });
    }
    pipeline::PagerRun::Options options;
    options.board = board;
    options.increased = {a.increase1, a.increase2};
    options.dry_run = a.dry_run;
    options.ask_labels = job && job->labels_ask;
    options.stop_requested = [] { return BatchInterrupt::stop_requested(); };
    CliFrontEnd front(op);
    pipeline::PagerRun run(ledger, *ed, session, reg.get(), book ? &*book : nullptr, front, options,
                           cli_record_context(context));

    if (a.increase1) ed->click_auto_increase(1);
    if (a.increase2) ed->click_auto_increase(2);
    ed->pager_write();  // with an auto-increase option set, this opens the batch dialog
    if (!ed->form2.open || !ed->form2.cmdWrite.visible) return kFailed;

    op.on_pump = [&session] {
        if (BatchInterrupt::abort_requested()) throw PagerAborted{};
        session.pump();
    };

    // Without a terminal nobody can seat another pager: one pager unless counted.
    const bool terminal = !shared && ::isatty(STDIN_FILENO) == 1;
    const int rounds = a.count ? *a.count : (terminal ? 0 : 1);  // 0: until the operator stops
    // On a gang nobody reseats a board's failed pager between two: the board stops there, the
    // others go on.
    const bool failure_ends_board = shared != nullptr;
    const std::string stops = shared ? "; this board stops" : "; the batch stops";
    bool all_ok = started;
    for (int n = 1;; ++n) {
        using pipeline::Outcome;
        const pipeline::PagerResult r = run.run_pager();
        if (r.outcome == Outcome::CountReached) break;
        // A list worked to its end is the batch's end, not a failure.
        if (r.outcome == Outcome::ListDone) {
            op.info(r.said);
            break;
        }
        if (r.outcome == Outcome::Refused) {
            op.message(r.said + stops, Icon::Error);
            all_ok = false;
            break;
        }
        // Ctrl+C before this pager, the labels' end, or a capcode clash that has said why.
        if (r.outcome == Outcome::Stopped && !a.dry_run) {
            if (ed->form2.stopped) all_ok = false;
            break;
        }
        if (a.dry_run && r.outcome != Outcome::Interrupted) {
            const bool reached = r.outcome == Outcome::Rehearsed;
            if (reached) op.info(dry_run_write_text(session, file));
            all_ok = reached;
            break;
        }
        for (const std::string& l : r.mismatch) op.line(l);
        bool stop = r.outcome == Outcome::Interrupted;
        all_ok = all_ok && r.outcome == Outcome::Verified;
        if (!r.books) {
            op.message(r.books.message() + stops, Icon::Error);
            all_ok = false;
            stop = true;
        }
        if (r.outcome != Outcome::Verified && failure_ends_board) {
            op.message(r.outcome == Outcome::Returned
                           ? "this board stops: nothing was written over its pager; the other "
                             "boards go on"
                           : "this board stops after its failed pager; the other boards go on",
                       Icon::Warning);
            stop = true;
        }
        if (stop || n == rounds || BatchInterrupt::stop_requested()) break;
        if (terminal && !next_pager_seated(op)) break;
        if (BatchInterrupt::stop_requested()) break;
    }
    op.on_pump = [&session] { session.pump(); };
    if (counted) {
        counted->verified = run.verified();
        counted->failed = run.failed();
    }
    const bool interrupted = BatchInterrupt::stop_requested();
    if (!interrupted) ed->programming_exit();
    if (!keep_in_file && !a.dry_run && !shared && !job)
        op.info("Simulated: " + file + " not changed; a real run would continue with capcode 1 " +
                ed->txtAddr[0].text + ", capcode 2 " + ed->txtAddr[1].text);
    if (interrupted && !shared) print_summary(*ed, Tally{run.verified(), run.failed()}, op);
    // The simulated pager's memory is kept however the run ended.
    const bool kept = session.finish();
    if (interrupted) return BatchInterrupt::kExitStatus;
    return all_ok && kept ? kOk : kFailed;
}

}  // namespace qrv47::cli
