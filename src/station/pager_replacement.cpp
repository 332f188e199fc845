/*
 * Plans and completes the replacement of a lost pager. plan_replacement checks the reason and what
 * the register says of the capcode, and refuses with a message saying why; otherwise it fills a
 * Replacement with the old verified record, its individual capcodes and, for a job's pager, the
 * job's stored table with its row's edits. apply_replacement puts that configuration and the old
 * capcode slots into the image, and carry_over gives the new record the old one's job, row, label
 * and table file. finish_replacement marks the old record replaced only when the new record is
 * stored and verified, and the note functions build text from the same records.
 */
#include "station/pager_replacement.h"

#include <algorithm>

#include "common/text_check.h"
#include "image/capcode.h"
#include "station/production_job.h"
#include "station/register_batch.h"

namespace qrv47::station {

namespace {

// The configuration the lost pager of a job was written with: the job's stored table, with
// its list row's edits.
Status job_configuration(reg::Register& reg, Replacement& plan) {
    // The job is looked up by id among all the register's jobs; a missing job, or a stored table
    // whose size is not kImageSize, is refused, so no partial image is ever copied.
    std::vector<reg::Job> jobs;
    if (Status s = reg.jobs(jobs); !s) return s;
    const auto job = std::find_if(jobs.begin(), jobs.end(),
                                  [&](const reg::Job& j) { return j.id == plan.old.job; });
    if (job == jobs.end() || job->table_data.size() != kImageSize)
        return Status::error("The job of register record " + std::to_string(plan.old.id) +
                             " holds no table to write the replacement with");
    PagerImage image{};
    std::copy(job->table_data.begin(), job->table_data.end(), image.begin());
    // A job_row of zero leaves the job's table as it is stored; otherwise the row must still be in
    // the register, and row_image applies its edits over the copied table.
    if (plan.old.job_row) {
        std::vector<reg::JobRow> rows;
        if (Status s = reg.job_rows(job->id, rows); !s) return s;
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const reg::JobRow& r) {
            return r.row == plan.old.job_row;
        });
        if (row == rows.end())
            return Status::error("Row " + std::to_string(plan.old.job_row) + " of job " +
                                 job->name + " is not in the register");
        if (Status s = row_image(*job, *row, image); !s) return s;
    }
    plan.configuration = image;
    plan.table_file = job->table_file;
    return Status::ok();
}

}  // namespace

Status plan_replacement(reg::Register& reg, std::uint32_t capcode, const std::string& reason,
                        Replacement& out) {
    // Reset first, so a refusal leaves none of an earlier plan in `out`.
    out = {};
    const std::string named = format_capcode(capcode);
    // An empty reason, or one made only of spaces and tabs, counts as none.
    if (reason.find_first_not_of(" \t") == std::string::npos)
        return Status::error("A replacement needs its reason, which the register keeps");
    // Said before the pager is written: the register would refuse it with the record.
    if (auto why = text_refusal("the reason", reason)) return Status::error(*why);
    std::optional<reg::PagerRecord> old;
    if (Status s = reg.holder_of(capcode, old); !s) return s;
    // With no verified holder, every path below refuses; the reservation row only chooses which
    // message is given.
    if (!old) {
        std::optional<reg::Reservation> row;
        if (Status s = reg.row_of(capcode, row); !s) return s;
        // Being written by a replacement now: its lost pager's record says by whom.
        if (row && row->replaces && row->state == reg::kWriting) {
            std::vector<reg::PagerRecord> records;
            reg::Filter filter;
            filter.capcode = capcode;
            if (Status s = reg.find(filter, records); !s) return s;
            for (const reg::PagerRecord& r : records)
                if (r.id == row->replaces && !reg::being_replaced_words(r).empty())
                    return Status::error("The pager with capcode " + named + " (register record " +
                                         std::to_string(r.id) + ") is " +
                                         reg::being_replaced_words(r));
        }
        if (row && row->state == reg::kInDoubt)
            return Status::error("Capcode " + named +
                                 " is in doubt in the register; settle it first (qrv47ctl "
                                 "register settle " +
                                 std::to_string(capcode) + " programmed|not-programmed)");
        return Status::error("No verified pager in the register holds capcode " + named);
    }
    // The capcode must be an enabled value in slot 0 or 1 (capcode 1 or 2) of the holder; any
    // other match refuses, so the pager is named by its own capcode.
    const bool own = [&] {
        for (int slot = 0; slot < 2; ++slot)
            if (old->capcodes[slot].enabled && old->capcodes[slot].value == capcode) return true;
        return false;
    }();
    if (!own)
        return Status::error("Capcode " + named +
                             " is not capcode 1 or 2 of the pager that holds it (register record " +
                             std::to_string(old->id) + "); give that pager's own capcode");
    // A nonzero replaced_by means a replacement already verified; its reason is added in
    // parentheses when one was kept.
    if (old->replaced_by)
        return Status::error("The pager with capcode " + named + " (register record " +
                             std::to_string(old->id) + ") was replaced already, by record " +
                             std::to_string(old->replaced_by) +
                             (old->replace_reason.empty() ? "" : " (" + old->replace_reason + ")"));
    // Every individual capcode of the old pager is checked for doubt, not only the one given,
    // because the new pager takes them all.
    std::vector<std::uint32_t> individual;
    if (Status s = reg.individual(old->capcodes, individual); !s) return s;
    std::vector<reg::CapcodeUse> uses;
    if (Status s = reg.uses_of(individual, uses); !s) return s;
    for (const reg::CapcodeUse& use : uses)
        if (use.state == reg::kInDoubt)
            return Status::error("Capcode " + format_capcode(use.capcode) +
                                 " of that pager is in doubt in the register; settle it first "
                                 "(qrv47ctl register settle " +
                                 std::to_string(use.capcode) + " programmed|not-programmed)");
    // Said before the pager is written: the gate would refuse it.  A replacement that ended
    // in doubt keeps its mark until a person settles its capcodes (said above).
    if (const std::string being = reg::being_replaced_words(*old); !being.empty())
        return Status::error("The pager with capcode " + named + " (register record " +
                             std::to_string(old->id) + ") is " + being);
    out.old = *old;
    out.reason = reason;
    out.capcodes = individual;
    if (old->job) return job_configuration(reg, out);
    return Status::ok();
}

void apply_replacement(const Replacement& plan, PagerImage& image) {
    // Without a configuration (a pager of no job) the image keeps what the operator opened; only
    // the capcode slots change.
    if (plan.configuration) image = *plan.configuration;
    for (int slot = 0; slot < kCapcodeSlots; ++slot) {
        const reg::CapcodeSlot& c = plan.old.capcodes[slot];
        const int a = capcode_address(slot);
        // Bit 0x80 of the slot's byte is its enable flag, set or cleared from the old record while
        // the low seven bits stay: 0x05 becomes 0x85 when enabled, and 0x85 becomes 0x05 when not.
        image[a] = static_cast<std::uint8_t>(c.enabled ? image[a] | 0x80u : image[a] & 0x7Fu);
        store_capcode(image, slot, c.value);
    }
}

void carry_over(const Replacement& plan, reg::PagerRecord& record) {
    record.job = plan.old.job;
    record.job_row = plan.old.job_row;
    record.label = plan.old.label;
    // An empty table_file leaves whatever table the caller already put on the record.
    if (!plan.table_file.empty()) record.table = plan.table_file;
}

Status finish_replacement(reg::Register& reg, const Replacement& plan,
                          const reg::PagerRecord& written, bool& done) {
    done = false;
    // An id of 0 (not stored) or any outcome but verified leaves the old record the capcodes'
    // holder: done stays false and this is no error.
    if (written.id == 0 || written.outcome != reg::kVerified) return Status::ok();
    if (Status s = reg.mark_replaced(plan.old.id, written.id, plan.reason); !s) return s;
    done = true;
    return Status::ok();
}

std::string replaced_note(const Replacement& plan, const reg::PagerRecord& written) {
    return "Register record " + std::to_string(written.id) + " replaces record " +
           std::to_string(plan.old.id) + " (" + plan.reason + ").";
}

std::string not_replaced_note(const Replacement& plan) {
    return "Register record " + std::to_string(plan.old.id) +
           " is not marked replaced: the new pager did not verify.";
}

// replaced_by 12 with reason "lost on site" and replaces 7 give "replaced by #12 (lost on site);
// replaces #7"; any being-replaced words are joined after them with "; " as well.
std::string replacement_words(const reg::PagerRecord& r) {
    std::string text;
    if (r.replaced_by)
        text = "replaced by #" + std::to_string(r.replaced_by) +
               (r.replace_reason.empty() ? "" : " (" + r.replace_reason + ")");
    if (r.replaces)
        text += (text.empty() ? "" : "; ") + std::string("replaces #") + std::to_string(r.replaces);
    if (const std::string being = reg::being_replaced_words(r); !being.empty())
        text += (text.empty() ? "" : "; ") + being;
    return text;
}

}  // namespace qrv47::station
