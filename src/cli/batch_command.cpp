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
struct PagerResult {
    std::string outcome;
    std::string message;
};

PagerResult classify(const editor::Editor& ed, const CliOperator& op, std::size_t shown_before,
                     const std::string& mismatch) {
    std::vector<station::ShownText> shown;
    for (std::size_t i = shown_before; i < op.shown().size(); ++i)
        shown.push_back({op.shown()[i].text, op.shown()[i].question, op.shown()[i].answer});
    const station::PagerOutcome o =
        station::classify_pager(ed.transfer.operation_failed, shown, op.status(), mismatch);
    return {o.outcome, o.message};
}

// The next run starts where this one stopped: the advanced capcodes go back into FILE, and
// nothing else of what programming did to the editor's image (the pager's contrast, the write
// marker).  Written after every pager, so an interrupted run loses no capcode.
bool keep_capcodes(const std::string& file, const editor::Editor& batch, CliOperator& op) {
    auto ed = start_editor(op);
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
    const std::string& file = a.operands[0];
    if (!a.station.log.empty()) {
        if (Status s = station::check_appendable(a.station.log); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
    }
    auto ed = start_editor(op, link_of(a));
    if (!open_table(*ed, file)) return kFailed;
    CliLinkSession session(*ed, op, link_options(a));
    if (!session.start()) return kFailed;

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
        record.pager = n;
        record.capcode1 = ed->txtAddr[0].text;
        record.capcode2 = ed->txtAddr[1].text;
        const std::size_t before = op.shown().size();
        op.clear_status();
        ed->programming_write();
        const std::string mismatch = report_mismatch(session, op);
        const PagerResult result = classify(*ed, op, before, mismatch);
        record.time = std::time(nullptr);
        record.outcome = result.outcome;
        record.message = result.message;
        all_ok = all_ok && result.outcome == "ok";
        op.line("Pager " + std::to_string(n) + ": " + result.outcome + " (capcode 1 " +
                record.capcode1 + ", capcode 2 " + record.capcode2 + ")");
        if (!a.station.log.empty()) {
            if (Status s = station::append_line(a.station.log, station::batch_log_line(record));
                !s) {
                op.message(s.message(), Icon::Error);
                all_ok = false;
                break;
            }
        }
        if (result.outcome == "ok" && !keep_capcodes(file, *ed, op)) {
            all_ok = false;
            break;
        }
        if (n == rounds) break;
        if (terminal && !next_pager_seated(op)) break;
    }
    ed->programming_exit();
    const bool kept = session.finish();
    return all_ok && kept ? kOk : kFailed;
}

}  // namespace qrv47::cli
