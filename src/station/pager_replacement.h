#pragma once
// Replacing a lost or broken pager: the new pager is written with the capcodes of the old
// one's verified record, so the customer's system reaches it without a change, and the
// register says which pager replaced which and why.  The rules live here once: qrv47ctl's
// `write --replace` and the window's Pager > Replace pager… both follow them.
//
//   plan_replacement(reg, capcode, reason, plan)   -> refused: say why, write nothing
//   apply_replacement(plan, image)                 -> the lost pager's configuration and
//                                                     capcodes for this write
//   ... the write (plan.capcodes are the operator's accepted capcodes: the old record's) ...
//   carry_over(plan, new_record)                   -> the job, row and label, before it is stored
//   finish_replacement(reg, plan, new_record)      -> the old record marked replaced, only
//                                                     once the new pager verified

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "image/pager_image.h"
#include "register/register.h"

namespace qrv47::station {

struct Replacement {
    reg::PagerRecord old;                 // the verified record of the lost pager
    std::string reason;                   // why it is replaced ("lost on site")
    std::vector<std::uint32_t> capcodes;  // its individual capcodes, which the new pager takes
    // A job's pager: its own configuration, the job's stored table with its list row's edits
    // (the table the operator opened may be another job's or changed since); and the job's
    // table file, for the new record.  None for a pager of no job: the table opened is used.
    std::optional<PagerImage> configuration;
    std::string table_file;
};

// The replacement of the pager whose verified record holds `capcode` as its individual
// capcode 1 or 2 (a replacement, when the first pager was replaced already).  Refused (the
// error says why) without a reason, when no verified record holds the capcode, when another
// replacement of it is being written, or when one of its capcodes is in doubt (a person
// settles it first).
Status plan_replacement(reg::Register& reg, std::uint32_t capcode, const std::string& reason,
                        Replacement& out);

// The image becomes the lost pager's configuration (a job's pager), and its six capcode slots
// the old record's (values and enable bits).
void apply_replacement(const Replacement& plan, PagerImage& image);

// The new pager's record, before it is stored, takes the lost pager's job, list row and label,
// so it stands in the old one's place on the job's sheet and labels.
void carry_over(const Replacement& plan, reg::PagerRecord& record);

// The new pager's write has ended and `written` is its record (stored): when it verified,
// the old record is marked replaced by it; otherwise nothing changes (the old pager stays
// the capcodes' holder) and `done` is false.
Status finish_replacement(reg::Register& reg, const Replacement& plan,
                          const reg::PagerRecord& written, bool& done);

// "Register record 12 replaces record 7 (lost on site)."
std::string replaced_note(const Replacement& plan, const reg::PagerRecord& written);

// The new pager did not verify: "Record 7 is not marked replaced: the new pager did not verify."
std::string not_replaced_note(const Replacement& plan);

// How a listing shows the record's place in a replacement: "replaced by #12 (lost on site)",
// "replaces #7", "being replaced by process 812 at station bench2 since ...", joined with
// "; ", or empty.
std::string replacement_words(const reg::PagerRecord& record);

}  // namespace qrv47::station
