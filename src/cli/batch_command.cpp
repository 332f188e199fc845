// batch: the programming dialog's batch mode from a shell, pager after pager with capcode 1
// and/or 2 increased after each good one.
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/batch_interrupt.h"
#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "cli/register_setup.h"
#include "common/text_check.h"
#include "image/capcode.h"
#include "station/batch_log.h"
#include "station/capcode_advance.h"
#include "station/fault_point.h"
#include "station/pager_outcome.h"
#include "station/production_job.h"
#include "station/register_location.h"
#include "station/settings_precedence.h"

namespace qrv47::cli {

using station::BatchRecord;

namespace {

const char* const kSeatNext = "Seat the next pager and press Enter";

// The next run starts where this one stopped: the advanced capcodes go back into FILE, and
// nothing else of what programming did to the editor's image (the pager's contrast, the write
// marker).  Written after every pager, so an interrupted run loses no capcode.  The batch
// holds FILE's lock for its whole run: the save uses it and gives back the lock on the file
// as saved.
bool keep_capcodes(const std::string& file, editor::Editor& batch, CliOperator& op) {
    fileio::FileLock lock = batch.take_table_lock();
    const Status s = station::keep_capcode_advance(file, batch.image, &lock);
    batch.give_table_lock(std::move(lock));
    if (!s) op.message(s.message(), Icon::Error);
    return static_cast<bool>(s);
}

// False when the operator ends the batch.
bool next_pager_seated(CliOperator& op) {
    op.line(std::string(kSeatNext) + " (or q and Enter to finish)");
    std::string reply;
    if (!std::getline(std::cin, reply)) return false;
    return reply != "q" && reply != "Q";
}

// The next pager's label from standard input: an empty line is asked again, and so is a
// label the register could not keep (not UTF-8, a control character), with why; false at the
// end of the input (the batch ends before this pager).
bool read_label(CliOperator& op, std::string& label) {
    for (;;) {
        op.line("Label of the next pager (scan or type it, then Enter)");
        if (!std::getline(std::cin, label)) return false;
        if (!label.empty() && label.back() == '\r') label.pop_back();
        if (auto why = text_refusal("the label", label)) {
            op.message(*why + "; scan or type it again", Icon::Warning);
            continue;
        }
        if (!label.empty()) return true;
    }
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
    return run_board_batch(a, op, keep_in_file, nullptr);
}

int run_board_batch(const Args& a_in, CliOperator& op, bool keep_in_file,
                    station::GangBoard* gang) {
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
    if (keep_in_file && !gang) ed->hold_table_lock(true);
    if (!open_table(*ed, file)) return kFailed;
    if (!backup_folder_ready(a, op)) return kFailed;
    CliLinkSession session(*ed, op, link_options(a));
    set_up_session(session, a, op);
    if (!session.start()) return kFailed;
    // Opened before the first pager, so a run never programs pagers it cannot log.  A
    // rehearsal programs nothing and logs nothing.
    station::ProductionLog log;
    station::LogContext context{job ? job->table_file : file, session.link_name(),
                                session.port_name(), station::station_name(a.station),
                                station::station_user()};
    if (gang) context.port = gang->board();  // the board as the operator named it
    if (!gang && !a.station.log.empty() && !a.dry_run) {
        if (Status s = log.open(a.station.log, context); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
    }
    if (!reg && !open_cli_register(a, rehearsal, op, reg)) return kFailed;
    std::optional<station::BatchRegister> book;
    if (reg) {
        book.emplace(*reg, station::this_holder(), rehearsal,
                     std::array<bool, 2>{a.increase1, a.increase2});
        if (job) book->set_job(*job);
        if (gang) gang->set_register(&*book);
        // Before each pager's first byte its capcodes are marked writing, committed.
        session.set_write_claim(
            [&book](const PagerImage& image) { return book->begin_writing(image); });
        check_returned_pager(session, *reg, op);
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
    const station::RecordContext record_context = cli_record_context(context);

    if (a.increase1) ed->click_auto_increase(1);
    if (a.increase2) ed->click_auto_increase(2);
    ed->pager_write();  // with an auto-increase option set, this opens the batch dialog
    if (!ed->form2.open || !ed->form2.cmdWrite.visible) return kFailed;

    op.on_pump = [&session] {
        if (BatchInterrupt::abort_requested()) throw PagerAborted{};
        session.pump();
    };

    // Without a terminal nobody can seat another pager: one pager unless counted.
    const bool terminal = !gang && ::isatty(STDIN_FILENO) == 1;
    const int rounds = a.count ? *a.count : (terminal ? 0 : 1);  // 0: until the operator stops
    bool all_ok = true;
    Tally tally;
    for (int n = 1;; ++n) {
        // The unit's own label, read before anything is taken for the pager: the operator
        // (or a barcode scanner typing a line) may take a while.
        if (job && job->labels_ask) {
            std::string label;
            if (!read_label(op, label)) break;
            if (book) book->set_label(label);
        }
        // The capcodes this pager gets: the first ones the register does not hold.
        if (gang) {
            std::vector<std::string> notes;
            Status error;
            const auto start = gang->begin(*ed, notes, error);
            if (start == station::GangBoard::Start::CountReached) break;
            if (start == station::GangBoard::Start::Failed) {
                // A list worked to its end is this board's end, not a failure.
                if (book && book->list_done()) {
                    op.info(error.message());
                    break;
                }
                op.message(error.message() + "; this board stops", Icon::Error);
                all_ok = false;
                break;
            }
            for (const std::string& note : notes) op.info(note);
            if (BatchInterrupt::stop_requested()) {
                gang->abandon();
                break;
            }
        } else if (book) {
            std::vector<std::string> notes;
            if (Status s = book->take(ed->image, notes); !s) {
                // A list worked to its end is the batch's end, not a failure.
                if (book->list_done()) {
                    op.info(s.message());
                    break;
                }
                op.message(s.message() + "; the batch stops", Icon::Error);
                all_ok = false;
                break;
            }
            for (int slot = 0; slot < 2; ++slot)
                ed->txtAddr[slot].text = format_capcode(read_capcode_value(ed->image, slot));
            for (const std::string& note : notes) op.info(note);
            // Ctrl+C before this pager started: it is not programmed.
            if (BatchInterrupt::stop_requested()) {
                (void)book->release();
                break;
            }
        }
        BatchRecord record;
        record.capcode1 = ed->txtAddr[0].text;
        record.capcode2 = ed->txtAddr[1].text;
        station::PagerFacts facts;
        facts.image = ed->image;
        facts.increased = {a.increase1, a.increase2};
        const std::size_t before = op.shown().size();
        op.clear_status();
        session.forget_last_transfer();
        try {
            ed->programming_write();
        } catch (const PagerAborted&) {
            facts.interrupted = true;
        }
        // The batch stopped before this pager (a capcode clash) and has said why; the pager
        // was not written, so its reservations go back.
        if (ed->form2.stopped && !facts.interrupted) {
            if (gang)
                gang->abandon();
            else if (book)
                (void)book->release();
            all_ok = false;
            break;
        }
        if (a.dry_run && !facts.interrupted) {
            const bool reached = session.dry_run_stop().has_value();
            if (reached) op.info(dry_run_write_text(session, file));
            all_ok = reached;
            break;
        }
        station::PagerOutcome result;
        if (facts.interrupted) {
            result = {"interrupted", "interrupted by the operator"};
        } else {
            const std::string mismatch = report_mismatch(session, op);
            result = pager_outcome(*ed, session, op, before, mismatch);
        }
        record.time = facts.time = std::time(nullptr);
        record.outcome = facts.detail = result.outcome;
        record.message = facts.message = result.message;
        record.backup = facts.backup = session.last_backup();
        if (session.last_written()) facts.image = facts.written.emplace(*session.last_written());
        facts.identity = session.operations().last_identity();
        all_ok = all_ok && result.outcome == "ok";
        (result.outcome == "ok" ? tally.verified : tally.failed)++;
        const int number = log.is_open() ? log.next_pager() : n;
        if (!gang)
            op.info("Pager " + std::to_string(number) + ": " + result.outcome + " (" +
                    (book && book->row() ? "row " + std::to_string(book->row()) + ", " : "") +
                    "capcode 1 " + record.capcode1 + ", capcode 2 " + record.capcode2 + ")" +
                    (record.backup.empty() ? "" : ", backup " + record.backup));
        // The register first: every station asks it before each pager, so a run killed between
        // the record and the save below still has the next run pass over this capcode.  Then
        // the advance goes into FILE, whatever became of the record.
        bool stop = facts.interrupted;
        const bool declined = (book || gang) && session.stopped_by_check();
        if (declined) {
            // The operator would not write over a pager the register knows: nothing was sent
            // and nothing is recorded; its reserved capcodes go back.
            if (gang)
                gang->abandon();
            else
                (void)book->release();
        } else if (gang) {
            // The register, the shared advance and log, one board at a time; the ledger's event
            // prints the pager's line with its number.
            if (Status s = gang->end(facts, record, record_context); !s) {
                op.message(s.message() + "; this board stops", Icon::Error);
                all_ok = false;
                stop = true;
            }
        } else if (book) {
            reg::PagerRecord pager = station::make_record(facts, record_context);
            if (Status s = book->settle(pager); !s) {
                op.message(s.message() + "; the batch stops", Icon::Error);
                all_ok = false;
                stop = true;
            }
            book->name_in_log(pager, record);
        }
        if (!gang && result.outcome == "ok" && keep_in_file && !keep_capcodes(file, *ed, op)) {
            all_ok = false;
            stop = true;
        }
        if (keep_in_file) station::fault_point("after-save");
        if (!gang && log.is_open()) {
            if (Status s = log.append(record); !s) {
                op.message(s.message() + "; the batch stops", Icon::Error);
                all_ok = false;
                stop = true;
            }
        }
        // On a gang nobody reseats a board's failed pager between two: the board stops there,
        // the others go on.
        if (gang && result.outcome != "ok") {
            op.message(declined ? "this board stops: nothing was written over its pager; the "
                                  "other boards go on"
                                : "this board stops after its failed pager; the other boards go on",
                       Icon::Warning);
            all_ok = false;
            stop = true;
        }
        if (stop || n == rounds || BatchInterrupt::stop_requested()) break;
        if (terminal && !next_pager_seated(op)) break;
        if (BatchInterrupt::stop_requested()) break;
    }
    op.on_pump = [&session] { session.pump(); };
    const bool interrupted = BatchInterrupt::stop_requested();
    if (!interrupted) ed->programming_exit();
    if (!keep_in_file && !a.dry_run && !gang && !job)
        op.info("Simulated: " + file + " not changed; a real run would continue with capcode 1 " +
                ed->txtAddr[0].text + ", capcode 2 " + ed->txtAddr[1].text);
    if (interrupted && !gang) print_summary(*ed, tally, op);
    // The simulated pager's memory is kept however the run ended.
    const bool kept = session.finish();
    if (interrupted) return BatchInterrupt::kExitStatus;
    return all_ok && kept ? kOk : kFailed;
}

}  // namespace qrv47::cli
