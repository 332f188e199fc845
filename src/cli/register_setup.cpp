/*
 * Opens the station register for qrv47ctl commands and works with it. open_register opens it,
 * tells the operator about a failure, released rows or an absent register, and can give a
 * rehearsal an empty in-memory register instead. settle_by_reading marks in-doubt capcodes of a
 * read pager as programmed. plan_cli_replacement asks the register for a replacement plan before a
 * write begins, and cli_record_context names the tool and program version for this run's records.
 */
#include "cli/register_setup.h"

#include <ctime>

#include "editor/product_texts.h"
#include "image/capcode.h"
#include "station/batch_log.h"
#include "station/pager_register.h"
#include "station/register_location.h"
#include "station/returned_pager.h"
#include "station/settings_precedence.h"

namespace qrv47::cli {

namespace {

// `stand_in`: a rehearsal without a register works on an empty one kept in memory, so that its
// own pagers' capcodes are taken as the real run's would be.
bool open_register(const Args& a, bool rehearsal, CliOperator& op,
                   std::unique_ptr<reg::Register>& out, bool lookup, bool stand_in) {
    // Filled by the open call and said to the operator only after a successful open.
    int released = 0;
    std::string location;
    if (Status s = station::open_station_register(a.station.register_location, {}, rehearsal, out,
                                                  released, &location);
        !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    if (!out) {
        // Said, so that a mistyped location does not pass for a register that holds nothing.
        if (lookup) {
            op.message(station::absent_register_note(location), Icon::Error);
            return false;
        }
        if (!rehearsal || !stand_in) return true;
        op.info(station::absent_register_note(location));
        Status error;
        out = reg::Register::open(":memory:", error);
        if (!out) {
            op.message(error.message(), Icon::Error);
            return false;
        }
        return true;
    }
    if (released > 0) op.info(station::released_note(released));
    op.verbose("register: " + out->describe());
    return true;
}

}  // namespace

bool open_cli_register(const Args& a, bool rehearsal, CliOperator& op,
                       std::unique_ptr<reg::Register>& out, bool lookup) {
    return open_register(a, rehearsal, op, out, lookup, /*stand_in=*/true);
}

void settle_by_reading(const Args& a, const PagerImage& image, CliOperator& op) {
    std::unique_ptr<reg::Register> reg;
    if (!open_register(a, /*rehearsal=*/true, op, reg, false, /*stand_in=*/false) || !reg) return;
    for (const reg::CapcodeSlot& slot : station::capcode_slots(image, {false, false})) {
        if (!slot.enabled) continue;
        std::optional<reg::Reservation> row;
        // A failed lookup ends the loop; capcodes already settled stay settled.
        if (Status s = reg->row_of(slot.value, row); !s) {
            op.message(s.message(), Icon::Error);
            return;
        }
        // Only in-doubt rows change: a capcode with no row, or in any other state, is left as it
        // is.
        if (!row || row->state != reg::kInDoubt) continue;
        const reg::Settlement settled{slot.value,
                                      true,
                                      reg::utc_text(std::time(nullptr)),
                                      station::station_user(),
                                      station::station_host(),
                                      "read back from a pager by qrv47ctl read",
                                      // The pager in hand holds it: taken is the truth,
                                      // whoever else still holds the row.
                                      /*forced=*/true};
        if (Status s = reg->settle(settled); !s) {
            op.message(s.message(), Icon::Error);
            return;
        }
        op.info("Capcode " + format_capcode(slot.value) +
                " was in doubt in the register; this pager holds it: settled as programmed");
    }
}

// Each record names the tool as qrv47ctl and carries the program version with the given log
// context.
station::RecordContext cli_record_context(const station::LogContext& log) {
    return {"qrv47ctl", editor::program_version(), log};
}

bool plan_cli_replacement(const Args& a, reg::Register* reg, CliOperator& op,
                          std::optional<station::Replacement>& out) {
    // Cleared first, so a refusal leaves no stale plan in `out`.
    out.reset();
    station::Replacement plan;
    // With no register, no verified pager can hold the capcode, so the same refusal is built here
    // instead of asking plan_replacement.
    const Status s = reg ? station::plan_replacement(*reg, *a.replace, a.query.reason, plan)
                         : Status::error("No verified pager in the register holds capcode " +
                                         format_capcode(*a.replace));
    if (!s) {
        op.message(s.message() + "; nothing was written.", Icon::Error);
        return false;
    }
    // Both capcodes of the old record are said before anything is written, so the operator can
    // check which pager is being replaced.
    op.info("Replacing the pager of register record " + std::to_string(plan.old.id) +
            ": capcode 1 " + format_capcode(plan.old.capcodes[0].value) + ", capcode 2 " +
            format_capcode(plan.old.capcodes[1].value));
    out = plan;
    return true;
}

}  // namespace qrv47::cli
