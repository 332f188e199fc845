// batch with several --port: one board per port, each running the one-board batch in a
// thread of its own, sharing the table's advance, the log and the count through a ledger.
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/batch_interrupt.h"
#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "cli/register_setup.h"
#include "pipeline/board_runner.h"
#include "station/capcode_advance.h"
#include "station/gang_summary.h"
#include "station/production_job.h"
#include "station/settings_precedence.h"

namespace qrv47::cli {

namespace {

// A job's gang starts from the job's table (each board takes its capcode 1 from the job's
// block, or a list's next row, when its pager starts).  What the boards cannot do together is
// refused before any board starts: a label typed per pager has one keyboard for all of them.
// False after saying why.
bool job_table_for_gang(const Args& a, CliOperator& op, station::JobTable& table) {
    std::unique_ptr<reg::Register> reg;
    if (!open_cli_register(a, register_rehearsal(a), op, reg, /*lookup=*/true)) return false;
    std::optional<reg::Job> job;
    if (Status s = reg->job_find(a.job_name, job); !s || !job) {
        op.message(s ? no_such_job(a.job_name) : s.message(), Icon::Error);
        return false;
    }
    if (job->labels_ask) {
        op.message("Job " + a.job_name +
                       " asks a label for each pager, which one keyboard cannot give several "
                       "boards: program it with one --port.",
                   Icon::Error);
        return false;
    }
    if (Status s = table.write(*job); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    return true;
}

}  // namespace

int run_gang(const Args& a, CliOperator& op, bool keep_in_file) {
    // The parallel port's adapter is one board on one bus; the settings file may name lpt.
    if (a.station.link == LinkType::Lpt) {
        op.message(station::kGangNeedsUsb, Icon::Error);
        return kFailed;
    }
    station::JobTable job_table;
    if (!a.job_name.empty()) {
        if (!job_table_for_gang(a, op, job_table)) return kFailed;
        keep_in_file = false;  // the job's block is the register's, not a table's
    }
    const std::string& file = a.job_name.empty() ? a.operands[0] : job_table.path();
    // The table is the run's: it starts the gang's advance and takes it back after every
    // verified pager, under the lock this editor holds for the whole run.
    auto table = start_editor(op, link_of(a));
    if (keep_in_file) table->hold_table_lock(true);
    if (!open_table(*table, file)) return kFailed;

    station::GangLedger::KeepAdvance keep;
    if (keep_in_file)
        keep = [&](const PagerImage& advance) {
            fileio::FileLock lock = table->take_table_lock();
            Status s = station::keep_capcode_advance(file, advance, &lock);
            table->give_table_lock(std::move(lock));
            return s;
        };
    const bool increase1 = a.increase1 || !a.job_name.empty();
    station::GangLedger ledger(table->image, {increase1, a.increase2}, a.count, keep);
    std::mutex output;
    ledger.on_event([&](const station::GangEvent& e) {
        if (e.kind != station::GangEvent::Kind::Ended || op.verbosity() < 0) return;
        std::lock_guard<std::mutex> lock(output);
        std::cerr << "Pager " << e.pager << ": " << e.outcome << " on " << terminal_safe(e.board)
                  << " (" << (e.row ? "row " + std::to_string(e.row) + ", " : "") << "capcode 1 "
                  << e.capcode1 << ", capcode 2 " << e.capcode2 << ")"
                  << (e.backup.empty() ? "" : ", backup " + terminal_safe(e.backup)) << std::endl;
    });
    if (!a.station.log.empty() && !a.dry_run) {
        station::LogContext context{file, "", "", station::station_name(a.station),
                                    station::station_user()};
        if (Status s = ledger.log().open(a.station.log, context); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
    }

    BatchInterrupt interrupt;
    std::vector<int> status(a.ports.size(), kOk);
    std::vector<station::BoardRun> runs(a.ports.size());
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < a.ports.size(); ++k) {
        threads.emplace_back([&, k] {
            Args board = a;
            // A simulated board answers on a pseudo-terminal of its own; the port only names it.
            board.station.port = a.station.simulate ? std::string() : a.ports[k];
            board.station.memfile = station::board_memfile(a.station.memfile, k);
            board.ports = {a.ports[k]};
            board.station.board = a.ports[k];
            CliOperator board_op(a.answer);
            board_op.set_force(a.force);
            board_op.set_verbosity(a.verbosity);
            board_op.set_board(a.ports[k], &output);
            status[k] = run_board_batch(board, board_op, keep_in_file, &ledger, &runs[k]);
            // Why the board stopped, for the summary: the last problem it reported (a board
            // that never started has said why already).
            if (!runs[k].started) return;
            for (auto it = board_op.shown().rbegin(); it != board_op.shown().rend(); ++it)
                if (!it->question && (it->icon == Icon::Error || it->icon == Icon::Warning)) {
                    runs[k].reason = it->text;
                    break;
                }
        });
    }
    for (std::thread& t : threads) t.join();
    const bool interrupted = BatchInterrupt::stop_requested();
    for (std::size_t k = 0; k < runs.size(); ++k) {
        runs[k].board = a.ports[k];
        runs[k].ended_well = status[k] == kOk;
    }
    const station::GangSummary summary = station::summarize_gang(runs);
    const std::string boards_text = std::to_string(a.ports.size()) + " boards";
    if (interrupted)
        op.line("Batch interrupted: " + summary.totals + " on " + boards_text);
    else if (summary.boards_failed)
        op.line("Batch on " + boards_text + ": " + summary.totals);
    else
        op.info("Batch on " + boards_text + ": " + summary.totals);
    // Every board by name; a board that did not finish is a problem even under -q.
    for (std::size_t k = 0; k < runs.size(); ++k) {
        if (runs[k].ended_well)
            op.info("  " + summary.lines[k]);
        else
            op.line("  " + summary.lines[k]);
    }
    if (interrupted) return BatchInterrupt::kExitStatus;
    return summary.boards_failed ? kFailed : kOk;
}

}  // namespace qrv47::cli
