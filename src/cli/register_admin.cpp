// register's sub-commands: the in-doubt capcodes, a person's settlement of one, the shop's
// group capcodes, and a person's word that the station may trust its register.
#include <iostream>

#include "cli/commands.h"
#include "cli/register_setup.h"
#include "image/capcode.h"
#include "register/station_journal.h"
#include "station/batch_log.h"
#include "station/process_life.h"
#include "station/program_folder.h"
#include "station/register_location.h"
#include "station/register_trust.h"
#include "station/station_identity.h"

namespace qrv47::cli {

namespace {

// One to seven decimal digits with no sign or spaces, so stoul cannot throw or overflow; anything
// above kMaxCapcode is refused too.
bool parse_capcode(const std::string& text, std::uint32_t& out) {
    if (text.empty() || text.size() > 7 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long v = std::stoul(text);
    if (v > kMaxCapcode) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
}

// FROM or FROM-TO.
bool parse_range(const std::string& text, reg::GroupRange& out) {
    // Split at the first dash: "100-200" gives 100 to 200, and "300" gives 300 to 300; "200-100"
    // fails because first exceeds last, and "1-2-3" fails because "2-3" is not all digits.
    const auto dash = text.find('-');
    if (dash == std::string::npos) {
        if (!parse_capcode(text, out.first)) return false;
        out.last = out.first;
        return true;
    }
    return parse_capcode(text.substr(0, dash), out.first) &&
           parse_capcode(text.substr(dash + 1), out.last) && out.first <= out.last;
}

// Reports a malformed command and returns kUsage, so callers can return its result directly.
int usage(CliOperator& op, const std::string& what) {
    op.message(what, Icon::Error);
    return kUsage;
}

int in_doubt(reg::Register& reg, CliOperator& op) {
    std::vector<reg::Reservation> rows;
    if (Status s = reg.in_doubt(rows); !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    std::cout << "CAPCODE  STATION  PID  RECORD\n";
    // One line per reservation: capcode, holder station, pid, the record number or "-" when it is
    // zero, and the record it replaces when there is one.
    for (const reg::Reservation& r : rows)
        std::cout << format_capcode(r.capcode) << "  " << terminal_safe(r.host) << "  " << r.pid
                  << "  " << (r.pager ? std::to_string(r.pager) : std::string("-"))
                  // A replacement's capcode names the lost pager's record too.
                  << (r.replaces ? "  replacing #" + std::to_string(r.replaces) : std::string())
                  << "\n";
    // The header is printed even for no rows; the note for an empty list comes from the operator
    // instead.
    if (rows.empty()) op.info("No capcode is in doubt.");
    return kOk;
}

int settle(reg::Register& reg, const Args& a, CliOperator& op) {
    reg::Settlement s;
    // settle needs exactly two words after it, a capcode and programmed or not-programmed;
    // anything else is a usage error before the settlement is filled.
    if (a.operands.size() != 3 || !parse_capcode(a.operands[1], s.capcode) ||
        (a.operands[2] != "programmed" && a.operands[2] != "not-programmed"))
        return usage(op, "register settle needs CAPCODE programmed|not-programmed");
    s.programmed = a.operands[2] == "programmed";
    s.time = reg::utc_text(std::time(nullptr));
    s.user = station::station_user();
    s.host = station::station_host();
    s.reason = a.query.reason;
    s.forced = a.force;
    // --force overrules the holder, so it must carry a reason; this is refused before the register
    // is touched.
    if (s.forced && s.reason.empty())
        return usage(op, "register settle --force needs --reason TEXT: why the holder is overruled");
    // A holder process of this station that still runs may write the capcode yet.
    const std::string mine = station::station_id() + "/";
    // Only owners that begin with this station's id and a slash are checked: for id S, "S/412"
    // counts as alive unless owner_gone says its process is gone, while "T/412" never counts as
    // alive.
    const auto alive = [&mine](const std::string& owner) {
        return owner.compare(0, mine.size(), mine) == 0 && !station::owner_gone(owner);
    };
    if (Status st = reg.settle(s, alive); !st) {
        op.message(st.message(), Icon::Error);
        return kFailed;
    }
    op.info("Capcode " + format_capcode(s.capcode) +
            (s.programmed ? " is settled as programmed: it stays taken"
                          : " is settled as not programmed: it is free again"));
    return kOk;
}

int group(reg::Register& reg, const Args& a, CliOperator& op) {
    const std::string verb = a.operands.size() > 1 ? a.operands[1] : "";
    // list takes no further operand: "group list x" falls through to the usage message.
    if (verb == "list" && a.operands.size() == 2) {
        std::vector<reg::GroupRange> groups;
        if (Status s = reg.groups(groups); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
        for (const reg::GroupRange& g : groups)
            std::cout << format_capcode(g.first)
                      << (g.first == g.last ? std::string() : "-" + format_capcode(g.last)) << "\n";
        return kOk;
    }
    reg::GroupRange range;
    // Anything but add or remove with exactly one FROM[-TO] ends here, including a bare "group".
    if ((verb != "add" && verb != "remove") || a.operands.size() != 3 ||
        !parse_range(a.operands[2], range))
        return usage(op, "register group needs add FROM[-TO], remove FROM[-TO] or list");
    // Success prints nothing; only a failing add or remove is reported.
    const Status s = verb == "add" ? reg.group_add(range) : reg.group_remove(range);
    if (!s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    return kOk;
}

// A person's word that this station may hand out capcodes from its register again.
int trust(const Args& a, CliOperator& op) {
    // operands[0] is "trust" itself, so one operand means none after it.
    if (a.operands.size() != 1) return usage(op, "register trust takes no operand, only --reason");
    if (a.query.reason.empty())
        return usage(op, "register trust needs --reason TEXT: why this register is the right one");
    std::string location, folder;
    if (Status s = station::find_register_location(a.station.register_location, location, false);
        !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    if (Status s = station::ensure_program_folder(folder); !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    // Opened without the station's check, which is what is being overruled; a register that
    // is not there is said, never made.
    std::unique_ptr<reg::Register> reg;
    // A successful open that leaves reg null is a failure as well, since there is no register to
    // trust.
    if (!open_cli_register(a, /*rehearsal=*/true, op, reg, /*lookup=*/true) || !reg)
        return kFailed;
    std::string said;
    if (Status s = station::trust_register(*reg, location, folder, a.query.reason,
                                           station::station_user(), said);
        !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    op.info(said);
    return kOk;
}

// The station's journal: listed, or recorded into the register.
int journal(const Args& a, CliOperator& op, bool sync) {
    // operands[0] is "journal" or "sync", named back in the message.
    if (a.operands.size() != 1) return usage(op, "register " + a.operands[0] + " takes no operand");
    std::string folder;
    if (Status s = station::ensure_program_folder(folder); !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    // The journal is a file in the program folder, listed or synced from there.
    reg::StationJournal kept(folder + "/" + reg::kJournalFile);
    std::vector<reg::JournalEntry> entries;
    if (sync) {
        std::unique_ptr<reg::Register> reg;
        // Only sync opens the register, and for writing (no rehearsal); listing reads the journal
        // file alone.
        if (!open_cli_register(a, /*rehearsal=*/false, op, reg) || !reg) return kFailed;
        int recorded = 0;
        const Status s = kept.sync(*reg, recorded);
        // The count is said before the status is checked, so a sync that stops partway still tells
        // how many pagers it recorded.
        op.info(reg::journal_synced_note(recorded));
        if (!s) {
            op.message(s.message() + "; the pagers not recorded stay in the journal",
                       Icon::Error);
            return kFailed;
        }
        return kOk;
    }
    if (Status s = kept.entries(entries); !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    std::cout << "TIME (UTC)  CAPCODE 1  CAPCODE 2  STATION  JOB  ROW  LABEL\n";
    // A zero job or row prints "-", as does an empty label; station and label pass through
    // terminal_safe.
    for (const reg::JournalEntry& e : entries)
        std::cout << e.record.time << "  " << format_capcode(e.record.capcodes[0].value) << "  "
                  << format_capcode(e.record.capcodes[1].value) << "  "
                  << terminal_safe(e.record.station) << "  "
                  << (e.record.job ? std::to_string(e.record.job) : std::string("-")) << "  "
                  << (e.record.job_row ? std::to_string(e.record.job_row) : std::string("-"))
                  << "  " << terminal_safe(e.record.label.empty() ? "-" : e.record.label) << "\n";
    if (entries.empty()) op.info("This station's journal keeps no pager.");
    return kOk;
}

}  // namespace

int cmd_register_admin(const Args& a, CliOperator& op) {
    // With no operand the command lists the in-doubt capcodes.
    const std::string sub = a.operands.empty() ? "" : a.operands[0];
    if (!sub.empty() && sub != "settle" && sub != "group" && sub != "trust" && sub != "journal" &&
        sub != "sync")
        return usage(op, "register takes settle or group, or trust, journal or sync, not " + sub);
    // trust and journal or sync open the register in their own way, so they return before the
    // shared open below.
    if (sub == "trust") return trust(a, op);
    if (sub == "journal" || sub == "sync") return journal(a, op, sub == "sync");
    std::unique_ptr<reg::Register> reg;
    // A listing only reads; a settlement or a group is written (the register is made).
    const bool writes =
        sub == "settle" || (sub == "group" && a.operands.size() > 1 && a.operands[1] != "list");
    // A bare "group" or "group list" opens without writing; any other group verb, even a malformed
    // one, opens for writing before its operands are checked.
    if (!open_cli_register(a, !writes, op, reg)) return kFailed;
    // An open that succeeds without a register fails here, since every branch below needs one.
    if (!reg) return kFailed;
    if (sub == "settle") return settle(*reg, a, op);
    if (sub == "group") return group(*reg, a, op);
    return in_doubt(*reg, op);
}

}  // namespace qrv47::cli
