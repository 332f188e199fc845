// write: one pager written with its table's own capcodes, or with --replace a lost pager's,
// through the one pager pipeline, run inline on the command's own thread.
#include <array>
#include <memory>
#include <optional>

#include "cli/batch_front_end.h"
#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "cli/register_setup.h"
#include "pipeline/pager_run.h"
#include "station/gang_batch.h"
#include "station/register_location.h"
#include "station/settings_precedence.h"

namespace qrv47::cli {

namespace {

// A replacement's end, as the register has it now.
void say_replacement(const station::Replacement& plan, const pipeline::PagerResult& r,
                     CliOperator& op) {
    // An unset `replaced` says nothing. True reports the record the run stored, and false warns
    // that the plan was not carried out.
    if (!r.replaced) return;
    if (*r.replaced) {
        reg::PagerRecord written;
        // Only the id is filled: the note needs just the number of the record that was written.
        written.id = r.recorded;
        op.info(station::replaced_note(plan, written));
    } else {
        op.message(station::not_replaced_note(plan), Icon::Warning);
    }
}

}  // namespace

int cmd_write(const Args& a, CliOperator& op) {
    auto ed = start_editor(op, link_of(a));
    if (!open_configuration(*ed, a.operands[0])) return kFailed;
    const bool rehearsal = register_rehearsal(a);
    // The configuration, backup folder and register are checked before the link session starts, so
    // a failure here leaves the pager untouched.
    if (!backup_folder_ready(a, op)) return kFailed;
    std::unique_ptr<reg::Register> reg;
    if (!open_cli_register(a, rehearsal, op, reg)) return kFailed;
    std::optional<station::Replacement> replacement;
    // A refused --replace plan also fails before the session starts.
    if (a.replace && !plan_cli_replacement(a, reg.get(), op, replacement)) return kFailed;
    CliLinkSession session(*ed, op, link_options(a));
    set_up_session(session, a, op);
    if (!session.start()) return kFailed;

    // One pager, no advance: the ledger only numbers it.
    station::GangLedger ledger(ed->image, {false, false}, 1, {});
    std::optional<station::BatchRegister> book;
    // Without a register, no book is kept and the run gets null for both.
    if (reg)
        book.emplace(*reg, station::this_holder(), rehearsal, std::array<bool, 2>{false, false});
    pipeline::PagerRun::Options options;
    options.board = session.port_name();
    options.dry_run = a.dry_run;
    options.single = true;
    options.replacement = replacement;
    const station::LogContext log{ed->state.current_file, session.link_name(), session.port_name(),
                                  station::station_name(a.station), station::station_user()};
    CliFrontEnd front(op);
    pipeline::PagerRun run(ledger, *ed, session, reg.get(), book ? &*book : nullptr, front, options,
                           cli_record_context(log));
    const pipeline::PagerResult r = run.run_pager();

    using pipeline::Outcome;
    // A dry run counts as reached only at the Rehearsed outcome. Its mismatches, backup and
    // booking are not reported.
    if (a.dry_run) {
        const bool reached = r.outcome == Outcome::Rehearsed;
        if (reached) op.info(dry_run_write_text(session, a.operands[0]));
        // finish() comes first in the &&, so the session is always closed, even when the run
        // failed.
        return session.finish() && reached ? kOk : kFailed;
    }
    // Each detail of the result is said on its own, whatever the outcome, before the exit code is
    // chosen.
    if (r.outcome == Outcome::Refused) op.message(r.said, Icon::Error);
    if (!r.backup.empty()) op.info("Backup saved as " + r.backup);
    for (const std::string& l : r.mismatch) op.line(l);
    if (!r.books) op.message(r.books.message(), Icon::Error);
    if (replacement) say_replacement(*replacement, r, op);
    // Success needs both a verified pager and books that were written; a verified pager whose
    // booking failed still gives kFailed.
    const bool done = r.outcome == Outcome::Verified && r.books;
    return session.finish() && done ? kOk : kFailed;
}

}  // namespace qrv47::cli
