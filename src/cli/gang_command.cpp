// batch with several --port: one board per port, each running the one-board batch in a
// thread of its own, sharing the table's advance, the log and the count through a ledger.
#include <atomic>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/batch_interrupt.h"
#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "station/capcode_advance.h"
#include "station/settings_precedence.h"

namespace qrv47::cli {

namespace {

// --simulate=MEMFILE with several boards: board k keeps its pager in MEMFILE.k (from 1).
std::string board_memfile(const std::string& memfile, std::size_t k) {
    return memfile.empty() ? memfile : memfile + "." + std::to_string(k + 1);
}

}  // namespace

int run_gang(const Args& a, CliOperator& op, bool keep_in_file) {
    const std::string& file = a.operands[0];
    // The parallel port's adapter is one board on one bus; the settings file may name lpt.
    if (a.station.link == LinkType::Lpt) {
        op.message(station::kGangNeedsUsb, Icon::Error);
        return kFailed;
    }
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
    station::GangLedger ledger(table->image, {a.increase1, a.increase2}, a.count, keep);
    std::mutex output;
    ledger.on_event([&](const station::GangEvent& e) {
        if (e.kind != station::GangEvent::Kind::Ended || op.verbosity() < 0) return;
        std::lock_guard<std::mutex> lock(output);
        std::cerr << "Pager " << e.pager << ": " << e.outcome << " on " << terminal_safe(e.board)
                  << " (capcode 1 " << e.capcode1 << ", capcode 2 " << e.capcode2 << ")"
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
    std::atomic<int> verified{0}, failed{0};
    std::vector<int> status(a.ports.size(), kOk);
    std::vector<std::thread> threads;
    for (std::size_t k = 0; k < a.ports.size(); ++k) {
        threads.emplace_back([&, k] {
            Args board = a;
            // A simulated board answers on a pseudo-terminal of its own; the port only names it.
            board.station.port = a.station.simulate ? std::string() : a.ports[k];
            board.station.memfile = board_memfile(a.station.memfile, k);
            board.ports = {a.ports[k]};
            board.station.board = a.ports[k];
            CliOperator board_op(a.answer);
            board_op.set_force(a.force);
            board_op.set_verbosity(a.verbosity);
            board_op.set_board(a.ports[k], &output);
            GangBoard gang{ledger, a.ports[k], [&](int v, int f) {
                               verified += v;
                               failed += f;
                           }};
            status[k] = run_board_batch(board, board_op, keep_in_file, &gang);
        });
    }
    for (std::thread& t : threads) t.join();

    int result = kOk;
    for (int s : status)
        if (s != kOk) result = kFailed;
    if (BatchInterrupt::stop_requested()) {
        op.line("Batch interrupted: " + std::to_string(verified.load()) + " pager(s) verified, " +
                std::to_string(failed.load()) + " failed on " + std::to_string(a.ports.size()) +
                " boards");
        return BatchInterrupt::kExitStatus;
    }
    op.info("Batch on " + std::to_string(a.ports.size()) +
            " boards: " + std::to_string(verified.load()) + " pager(s) verified, " +
            std::to_string(failed.load()) + " failed");
    return result;
}

}  // namespace qrv47::cli
