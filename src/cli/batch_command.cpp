// batch: the programming dialog's batch mode from a shell, pager after pager with capcode 1
// and/or 2 increased after each good one.
#include <unistd.h>

#include <ctime>
#include <iostream>

#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "image/capcode.h"
#include "station/batch_log.h"
#include "station/pager_outcome.h"

namespace qrv47::cli {

using station::BatchRecord;

namespace {

const char* const kSeatNext = "Seat the next pager and press Enter";

// What became of one pager, from what the operator was shown while it was programmed.
station::PagerOutcome classify(const editor::Editor& ed, const CliOperator& op,
                               std::size_t shown_before, const std::string& mismatch) {
    std::vector<station::ShownText> shown;
    for (std::size_t i = shown_before; i < op.shown().size(); ++i)
        shown.push_back({op.shown()[i].text, op.shown()[i].question, op.shown()[i].answer});
    return station::classify_pager(ed.transfer.operation_failed, shown, op.status(), mismatch);
}

// The next run starts where this one stopped: the advanced capcodes go back into FILE, and
// nothing else of what programming did to the editor's image (the pager's contrast, the write
// marker).  Written after every pager, so an interrupted run loses no capcode.
bool keep_capcodes(const std::string& file, const editor::Editor& batch, CliOperator& op) {
    auto ed = start_editor(op);
    ed->hold_table_lock(true);  // nobody else's edit of FILE is lost between load and save
    if (!open_table(*ed, file)) return false;
    bool changed = false;
    for (int slot = 0; slot < 2; ++slot) {
        const std::uint32_t value = read_capcode_value(batch.image, slot);
        if (read_capcode_value(ed->image, slot) == value) continue;
        // Stored as the batch's own increase stores it, below the slot's enable bit.
        store_capcode(ed->image, slot, value);
        changed = true;
    }
    if (!changed) return true;
    const int problems = op.problems();
    ed->file_save();
    return op.problems() == problems;
}

// False when the operator ends the batch.
bool next_pager_seated(CliOperator& op) {
    op.line(std::string(kSeatNext) + " (or q and Enter to finish)");
    std::string reply;
    if (!std::getline(std::cin, reply)) return false;
    return reply != "q" && reply != "Q";
}

}  // namespace

int cmd_batch(const Args& a, CliOperator& op) {
    // A simulated pager is a rehearsal too: FILE stays as it is for the real run.
    return run_batch(a, op, !a.station.simulate && !a.dry_run);
}

int run_batch(const Args& a, CliOperator& op, bool keep_in_file) {
    const std::string& file = a.operands[0];
    auto ed = start_editor(op, link_of(a));
    if (!open_table(*ed, file)) return kFailed;
    CliLinkSession session(*ed, op, link_options(a));
    set_up_session(session, a, op);
    if (!session.start()) return kFailed;
    // Opened before the first pager, so a run never programs pagers it cannot log.  A
    // rehearsal programs nothing and logs nothing.
    station::ProductionLog log;
    if (!a.station.log.empty() && !a.dry_run) {
        station::LogContext context{file, session.link_name(), session.port_name(),
                                    station::station_host(), station::station_user()};
        if (Status s = log.open(a.station.log, context); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
    }
    if (a.increase1) ed->click_auto_increase(1);
    if (a.increase2) ed->click_auto_increase(2);
    ed->pager_write();  // with an auto-increase option set, this opens the batch dialog
    if (!ed->form2.open || !ed->form2.cmdWrite.visible) return kFailed;

    // Without a terminal nobody can seat another pager: one pager unless counted.
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    const int rounds = a.count ? *a.count : (terminal ? 0 : 1);  // 0: until the operator stops
    bool all_ok = true;
    for (int n = 1;; ++n) {
        BatchRecord record;
        record.capcode1 = ed->txtAddr[0].text;
        record.capcode2 = ed->txtAddr[1].text;
        const std::size_t before = op.shown().size();
        op.clear_status();
        session.forget_last_transfer();
        ed->programming_write();
        // The batch stopped before this pager (a capcode clash) and has said why.
        if (ed->form2.stopped) {
            all_ok = false;
            break;
        }
        if (a.dry_run) {
            const bool reached = session.dry_run_stop().has_value();
            if (reached) op.info(dry_run_write_text(session, file));
            all_ok = reached;
            break;
        }
        const std::string mismatch = report_mismatch(session, op);
        const station::PagerOutcome result = classify(*ed, op, before, mismatch);
        record.time = std::time(nullptr);
        record.outcome = result.outcome;
        record.message = result.message;
        record.backup = session.last_backup();
        all_ok = all_ok && result.outcome == "ok";
        const int number = log.is_open() ? log.next_pager() : n;
        op.info("Pager " + std::to_string(number) + ": " + result.outcome + " (capcode 1 " +
                record.capcode1 + ", capcode 2 " + record.capcode2 + ")" +
                (record.backup.empty() ? "" : ", backup " + record.backup));
        // The advance goes into FILE first: whatever fails after it, the next run must not
        // program another pager with the same capcodes.
        bool stop = false;
        if (result.outcome == "ok" && keep_in_file && !keep_capcodes(file, *ed, op)) {
            all_ok = false;
            stop = true;
        }
        if (log.is_open()) {
            if (Status s = log.append(record); !s) {
                op.message(s.message() + "; the batch stops", Icon::Error);
                all_ok = false;
                stop = true;
            }
        }
        if (stop || n == rounds) break;
        if (terminal && !next_pager_seated(op)) break;
    }
    ed->programming_exit();
    if (!keep_in_file && !a.dry_run)
        op.info("Simulated: " + file + " not changed; a real run would continue with capcode 1 " +
                ed->txtAddr[0].text + ", capcode 2 " + ed->txtAddr[1].text);
    const bool kept = session.finish();
    return all_ok && kept ? kOk : kFailed;
}

}  // namespace qrv47::cli
