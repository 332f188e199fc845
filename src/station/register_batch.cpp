/*
 * Turns a programmed pager's facts into register records and log lines, words the notes and
 * questions about capcodes a batch passed over or finds already held, and runs BatchRegister,
 * which owns one batch's dealings with the register. Per pager, take() picks and stores capcodes
 * in the image, begin_writing() opens the register's gate before bytes go out, and settle()
 * records the outcome; release() and the destructor give back whatever is still in held_. Between
 * pagers, retry_ carries the capcodes of a failed pager that was sent bytes, so the next take()
 * reclaims them. A rehearsal reserves nothing in the register: it marks its picks in the
 * mutex-guarded RehearsedCapcodes instead, so later pagers pass over them as a real run would.
 */
#include "station/register_batch.h"

#include <algorithm>

#include "common/text_check.h"
#include "image/capcode.h"
#include "register/sha256.h"
#include "station/fault_point.h"
#include "station/production_job.h"

namespace qrv47::station {

// Fills a record from the pager's facts and the batch's context; image_sha256 is left empty when
// nothing was written, which settle() later reads as "no byte sent".
reg::PagerRecord make_record(const PagerFacts& f, const RecordContext& c) {
    reg::PagerRecord r;
    r.time = reg::utc_text(f.time);
    r.station = c.log.host;
    r.user = c.log.user;
    r.program = c.program;
    r.version = c.version;
    r.link = c.log.link;
    r.port = c.log.port;
    r.table = c.log.table;
    if (f.written) r.image_sha256 = reg::sha256_hex(f.written->data(), f.written->size());
    r.capcodes = capcode_slots(f.image, f.increased);
    r.identity = f.identity;
    // Interrupted wins over the detail: an interrupted pager with detail "ok" is still
    // kInterrupted, with detail "interrupted"; otherwise only "ok" counts as verified and any
    // other detail is failed.
    r.outcome = f.interrupted      ? reg::kInterrupted
                : f.detail == "ok" ? reg::kVerified
                                   : reg::kFailed;
    r.detail = f.interrupted ? "interrupted" : f.detail;
    r.message = f.message;
    r.backup = f.backup;
    return r;
}

namespace {

// What holds a capcode a batch passed over, as the note says it: "programmed" only for one a
// verified pager holds.
std::string held_words(const std::string& state, bool one) {
    // `one` chooses the verb for a run of a single capcode.
    const std::string is = one ? " is" : " are";
    // No row: a rehearsal passes over its own earlier pagers' capcodes, which the real run
    // would have programmed.
    if (state == reg::kProgrammed || state.empty()) return is + " already programmed";
    if (state == reg::kForJob) return is + " held for a job";
    if (state == reg::kInDoubt) return is + " in doubt (qrv47ctl register --in-doubt)";
    if (state == reg::kReserved || state == reg::kWriting)
        return is + " being programmed at another station";
    return is + " taken";
}

// For example, 1000 and 1003 give "capcodes 1000–1003", while 1000 and 1000 give "capcode 1000".
std::string capcode_run(std::uint32_t first, std::uint32_t last) {
    return first == last ? "capcode " + std::to_string(first)
                         : "capcodes " + std::to_string(first) + "\u2013" + std::to_string(last);
}

// Longer runs are named as one, "taken": a row each would cost a query each.
constexpr std::uint32_t kNamedRun = 256;
// The single state of a run too long to query, so that whole run is named in one piece.
constexpr const char* kUnknown = "?";

}  // namespace

// Expects t.capcode to be above t.skipped_from, as it is when take() calls it. Example:
// skipped_from 1000, landed 1004, rows programmed, programmed, for-job, programmed give "capcodes
// 1000–1001 are already programmed, capcode 1002 is held for a job, capcode 1003 is already
// programmed; continuing at 1004".
Status skip_note(reg::Register& reg, const reg::Taken& t, std::string& note) {
    const std::uint32_t last = t.capcode - 1;
    std::vector<std::string> states;
    // Up to kNamedRun capcodes are queried one row each; longer runs get one placeholder state.
    if (last - t.skipped_from < kNamedRun) {
        for (std::uint32_t c = t.skipped_from; c <= last; ++c) {
            std::optional<reg::Reservation> row;
            if (Status s = reg.row_of(c, row); !s) return s;
            states.push_back(row ? row->state : std::string());
        }
    } else {
        states.assign(1, kUnknown);
    }
    note.clear();
    // One run of capcodes a state, in order.
    for (std::size_t i = 0; i < states.size();) {
        std::size_t j = i;
        while (j + 1 < states.size() && states[j + 1] == states[i]) ++j;
        const std::uint32_t from = t.skipped_from + static_cast<std::uint32_t>(i);
        // With one state the run ends at `last`; this also covers the long run, whose one state
        // stands for every capcode up to `last`.
        const std::uint32_t to =
            states.size() == 1 ? last : t.skipped_from + static_cast<std::uint32_t>(j);
        note +=
            (note.empty() ? "" : ", ") + capcode_run(from, to) + held_words(states[i], from == to);
        i = j + 1;
    }
    note += "; continuing at " + std::to_string(t.capcode);
    return Status::ok();
}

// The first ten characters of the record's time are its date; the "\r\n" puts the question on a
// line of its own.
std::string earlier_pager_question(std::uint32_t capcode, const reg::PagerRecord& earlier) {
    return "Capcode " + format_capcode(capcode) + " is already in a pager programmed on " +
           earlier.time.substr(0, 10) + " at station " + earlier.station + " (register record " +
           std::to_string(earlier.id) + ").\r\nWrite it into this pager too?";
}

// Converts a register record into a log line and hands back, through `context`, the table, link,
// port, station and user it was made with.
BatchRecord log_record_of(const reg::PagerRecord& r, LogContext& context) {
    BatchRecord b;
    std::tm utc{};
    // The register keeps UTC; the log shows local time with its offset, as it always has.
    if (strptime(r.time.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc)) b.time = timegm(&utc);
    b.capcode1 = format_capcode(r.capcodes[0].value);
    b.capcode2 = format_capcode(r.capcodes[1].value);
    b.outcome = r.detail;
    b.backup = r.backup;
    b.message = r.message;
    b.label = r.label;
    context = {r.table, r.link, r.port, r.station, r.user};
    return b;
}

// Reads each slot's value and enable flag from the image; only slots 0 and 1 can be marked as
// increased by the batch.
std::array<reg::CapcodeSlot, 6> capcode_slots(const PagerImage& image,
                                              std::array<bool, 2> increased) {
    std::array<reg::CapcodeSlot, 6> slots{};
    for (int s = 0; s < kCapcodeSlots; ++s) {
        slots[s].value = read_capcode_value(image, s);
        slots[s].enabled = capcode_enabled(image, s);
        slots[s].increased = s < 2 && increased[s];
    }
    return slots;
}

// A slot that is enabled, not increased by the batch and not the row's own reaches every pager
// with the same value, so each such capcode must be a declared group capcode; the first one the
// register does not list stops the batch.
Status check_shared_capcodes(reg::Register& reg, const PagerImage& image,
                             std::array<bool, 2> increased, std::array<bool, 6> own) {
    std::vector<std::uint32_t> shared;
    const std::array<reg::CapcodeSlot, 6> slots = capcode_slots(image, increased);
    for (std::size_t k = 0; k < slots.size(); ++k)
        if (slots[k].enabled && !slots[k].increased && !own[k]) shared.push_back(slots[k].value);
    std::vector<std::uint32_t> groups;
    if (Status st = reg.group_members(shared, groups); !st) return st;
    for (std::uint32_t c : shared)
        if (std::find(groups.begin(), groups.end(), c) == groups.end())
            return Status::error(
                "capcode " + std::to_string(c) +
                " goes into every pager of this batch, but the register does not list it as a "
                "group capcode; declare it with qrv47ctl register group add " +
                std::to_string(c) + " (or let the batch increase it)");
    return Status::ok();
}

// The "\r\n" splits the statement from the question the operator answers.
std::string in_doubt_question(std::uint32_t capcode, const reg::Reservation& row) {
    return "Capcode " + format_capcode(capcode) + " is in doubt in the register: a write of it " +
           "at station " + row.host + " may have reached a pager (qrv47ctl register --in-doubt)." +
           "\r\nWrite it into this pager?";
}

// For each individual capcode in the image, reports a programmed one only when the register also
// names the pager holding it, and an in-doubt one with its host; every other state, and no row, is
// left out.
Status held_capcode_uses(reg::Register& reg, const PagerImage& image,
                         std::vector<reg::CapcodeUse>& out) {
    out.clear();
    std::vector<std::uint32_t> individual;
    if (Status s = reg.individual(capcode_slots(image, {false, false}), individual); !s) return s;
    for (std::uint32_t c : individual) {
        std::optional<reg::Reservation> row;
        if (Status s = reg.row_of(c, row); !s) return s;
        if (!row) continue;
        if (row->state == reg::kProgrammed) {
            std::optional<reg::PagerRecord> earlier;
            if (Status s = reg.holder_of(c, earlier); !s) return s;
            if (earlier) out.push_back({c, reg::kProgrammed, row->host, earlier, {}, {}});
        } else if (row->state == reg::kInDoubt) {
            out.push_back({c, reg::kInDoubt, row->host, std::nullopt, {}, {}});
        }
    }
    return Status::ok();
}

// Joins one question per use with "\r\n"; for an in-doubt use it rebuilds a Reservation holding
// just the fields in_doubt_question() reads.
std::string held_capcode_text(const std::vector<reg::CapcodeUse>& uses) {
    std::string text;
    for (const reg::CapcodeUse& use : uses) {
        if (!text.empty()) text += "\r\n";
        if (use.pager) {
            text += earlier_pager_question(use.capcode, *use.pager);
        } else {
            reg::Reservation row;
            row.capcode = use.capcode;
            row.state = use.state;
            row.host = use.host;
            text += in_doubt_question(use.capcode, row);
        }
    }
    return text;
}

// One question per held capcode, each flagged true when it is in doubt rather than in an earlier
// pager.
Status single_write_questions(reg::Register& reg, const PagerImage& image,
                              std::vector<EarlierUse>& out) {
    out.clear();
    std::vector<reg::CapcodeUse> uses;
    if (Status s = held_capcode_uses(reg, image, uses); !s) return s;
    for (const reg::CapcodeUse& use : uses)
        out.push_back({use.capcode, held_capcode_text({use}), !use.pager});
    return Status::ok();
}

namespace {
bool has(const std::vector<std::uint32_t>& v, std::uint32_t c) {
    return std::find(v.begin(), v.end(), c) != v.end();
}
}  // namespace

// Keeps a reference to the register, which must outlive the batch.
BatchRegister::BatchRegister(reg::Register& reg, reg::Holder holder, bool rehearsal,
                             std::array<bool, 2> increased)
    : reg_(reg), holder_(std::move(holder)), rehearsal_(rehearsal), increased_(increased) {}

// A linear search under the lock; add() ignores a capcode already present, so remove() takes out
// the single copy.
bool RehearsedCapcodes::has(std::uint32_t capcode) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(taken_.begin(), taken_.end(), capcode) != taken_.end();
}

void RehearsedCapcodes::add(std::uint32_t capcode) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (std::find(taken_.begin(), taken_.end(), capcode) == taken_.end()) taken_.push_back(capcode);
}

void RehearsedCapcodes::remove(std::uint32_t capcode) {
    std::lock_guard<std::mutex> lock(mutex_);
    taken_.erase(std::remove(taken_.begin(), taken_.end(), capcode), taken_.end());
}

// Errors are dropped: a destructor cannot report them.
BatchRegister::~BatchRegister() {
    (void)release();  // a batch torn down mid-way leaves nothing reserved
}

// Chooses slot 0 and slot 1 capcodes for one pager, writes them into `image` and adds a note for
// each passed-over run; for a list the image is then rebuilt from the row the pager takes.
Status BatchRegister::take(PagerImage& image, std::vector<std::string>& notes) {
    // The label goes into the pager's record: one the register would refuse is refused now,
    // before a capcode is taken for the pager.
    if (auto why = text_refusal("the label", label_)) return Status::error(*why);
    // Fault points fire only in a real run, around the register's reservation.
    if (!rehearsal_) fault_point("before-reserve");
    // The list's rows are read and checked once, before the first pager; a refusal leaves
    // rows_read_ false so the next take() checks again.
    if (list() && !rows_read_)
        if (Status s = read_rows(); !s) return s;
    // Before the first pager that names a shared capcode the shop has not declared.  A list's
    // pager is checked once its row has made its image, below.
    if (!list())
        if (Status s = check_shared_capcodes(reg_, image, increased_); !s) return s;
    // Swapping empties retry_, so a failed pager's capcodes are offered back to the next take()
    // only.
    std::vector<std::uint32_t> retry;
    retry.swap(retry_);
    for (int slot = 0; slot < 2; ++slot) {
        if (!increased_[slot]) continue;
        const std::uint32_t wanted = read_capcode_value(image, slot);
        reg::Taken t{wanted, wanted};
        bool reclaimed = false;
        // A rehearsal reclaimed nothing in the register, so it counts the capcode as its own
        // again.
        if (has(retry, wanted)) {
            // The failed pager again: its capcode is its own.
            if (rehearsal_)
                reclaimed = true;
            else if (Status s = reg_.reclaim(wanted, holder_, reclaimed); !s)
                return s;
        }
        // Only capcode 1 comes from the job; slot 1 is chosen the way a batch without a job
        // chooses it.
        if (!reclaimed && job_ && slot == 0) {
            std::uint32_t c = 0;
            int row = 0;
            if (Status s = take_for_job(c, row); !s) return s;
            // A capcode of 0 means the job has none left; for a list that becomes the end-of-list
            // message.
            if (!c && list()) return list_done_status();
            if (!c)
                return Status::error("every capcode of job " + job_->name +
                                     "'s block has gone to a pager");
            t = {c, c};
            row_ = row;
        } else if (!reclaimed) {
            if (rehearsal_) {
                // The real run would find its own earlier pagers' capcodes taken.
                std::uint32_t from = wanted;
                // Asks the register for the first free capcode at or after `from`, moving past any
                // the rehearsal already took, until one is left or the search runs past
                // kMaxCapcode.
                do {
                    if (Status s = reg_.first_free(from, t); !s) return s;
                    from = t.capcode + 1;
                } while (t.capcode <= kMaxCapcode && rehearsed_->has(t.capcode));
                // Setting skipped_from to the wanted value makes skip_note() name the whole gap,
                // including the rehearsal's own picks, which have no row and read as "already
                // programmed".
                t.skipped_from = wanted;
            } else if (Status s = reg_.reserve(wanted, holder_, t); !s) {
                return s;
            }
        }
        // Both first_free() and reserve() can land past kMaxCapcode when nothing above `wanted` is
        // free.
        if (t.capcode > kMaxCapcode)
            return Status::error("no capcode is free from " + std::to_string(wanted) +
                                 " up to 2097151 in the register");
        // Real reservations go into held_ so release() can give them back if the pager never
        // reaches settle().
        if (rehearsal_) {
            rehearsed_->add(t.capcode);
        } else {
            held_.push_back(t.capcode);
        }
        // A job's pager takes its block in order: nothing is passed over there.
        if (t.capcode != wanted && !(job_ && slot == 0)) {
            std::string note;
            if (Status s = skip_note(reg_, t, note); !s) return s;
            notes.push_back(note);
        }
        // The chosen capcode replaces the one the table held in this slot.
        store_capcode(image, slot, t.capcode);
    }
    // A list's pager: the job's table with its row's edits (a retry: the same row again).
    if (list()) {
        // A retry keeps row_ from the failed pager, so the same row's image is made again.
        if (Status s = make_row_image(row_, image); !s) return s;
        std::array<bool, 6> own{};
        // The row numbered row_ says which slots are its own, so its per-pager capcodes are not
        // taken for shared ones.
        for (const reg::JobRow& r : rows_)
            if (r.row == row_) own = row_own_slots(r);
        if (Status s = check_shared_capcodes(reg_, image, increased_, own); !s) return s;
    }
    if (!rehearsal_) fault_point("after-reserve");
    return Status::ok();
}

// Refuses the whole list at the first row whose capcode lies in a group range, or is programmed or
// held for a job by a pager that is not this job's same row.
Status BatchRegister::read_rows() {
    if (Status s = reg_.job_rows(job_->id, rows_); !s) return s;
    std::vector<reg::GroupRange> groups;
    if (Status s = reg_.groups(groups); !s) return s;
    const auto refuse = [this](const reg::JobRow& r, const std::string& held) {
        return Status::error("row " + std::to_string(r.row) + " of job " + job_->name +
                             ": capcode " + format_capcode(r.capcode) + " " + held +
                             "; the batch programs no pager of the list until that row is mended");
    };
    // The register holds the list's capcodes for the job, but a register an older program
    // wrote or a hand edit may not have kept them: every row not yet verified for the job is
    // looked at before the first pager, and again after a refusal.
    for (const reg::JobRow& r : rows_) {
        for (const reg::GroupRange& g : groups)
            if (r.capcode >= g.first && r.capcode <= g.last)
                return refuse(r, "is a group capcode (qrv47ctl register group list)");
        std::optional<reg::Reservation> held;
        if (Status s = reg_.row_of(r.capcode, held); !s) return s;
        // No row, or a state other than programmed or held for a job, needs no further look.
        if (!held || (held->state != reg::kProgrammed && held->state != reg::kForJob)) continue;
        std::optional<reg::PagerRecord> pager;
        if (Status s = reg_.holder_of(r.capcode, pager); !s) return s;
        // A pager that is this very row of this job is the row's own earlier attempt, not a clash.
        if (!pager || (pager->job == job_->id && pager->job_row == r.row)) continue;
        std::string text;
        if (Status s = capcode_holder_text(reg_, r.capcode, text); !s) return s;
        return refuse(r, text.empty() ? "is already in a pager" : text);
    }
    rows_read_ = true;
    return Status::ok();
}

// Finds the row numbered `row` and builds its pager's image; a number not among rows_ is an error
// naming the job.
Status BatchRegister::make_row_image(int row, PagerImage& image) const {
    for (const reg::JobRow& r : rows_)
        if (r.row == row) return row_image(*job_, r, image);
    return Status::error("job " + job_->name + " has no row " + std::to_string(row));
}

// Counts distinct verified rows of the job, since one row can have several verified records.
// Example: 10 rows with verified rows {1, 2, 2, 5} give 3 distinct, so "3 of 10 rows verified".
Status list_end_text(reg::Register& reg, const reg::Job& job, std::size_t rows, std::string& out) {
    reg::Filter f;
    f.job = job.id;
    f.outcome = reg::kVerified;
    std::vector<int> verified;
    if (Status s = reg.find(f,
                            [&verified](const reg::PagerRecord& p) {
                                verified.push_back(p.job_row);
                                return true;
                            });
        !s)
        return s;
    std::sort(verified.begin(), verified.end());
    verified.erase(std::unique(verified.begin(), verified.end()), verified.end());
    const std::string n = std::to_string(rows);
    // When every row is verified the list is done; otherwise the remaining rows are in doubt or
    // held at another station.
    if (verified.size() >= rows)
        out = "all " + n + " rows of job " + job.name + " are done";
    else
        out = "no row of job " + job.name +
              " is left to program: " + std::to_string(verified.size()) + " of " + n +
              " rows verified, the others in doubt or being programmed at another station "
              "(qrv47ctl job show " +
              job.name + ")";
    return Status::ok();
}

// Sets list_done_ and hands back the end-of-list text as an error, which stops the batch.
Status BatchRegister::list_done_status() {
    list_done_ = true;
    std::string text;
    if (Status s = list_end_text(reg_, *job_, rows_.size(), text); !s) return s;
    return Status::error(text);
}

// Gives capcode 0 and row 0 when the job has nothing left; a real run lets the register take the
// next one for the holder.
Status BatchRegister::take_for_job(std::uint32_t& capcode, int& row) {
    capcode = 0;
    row = 0;
    if (!rehearsal_) {
        std::optional<std::uint32_t> c;
        if (Status s = reg_.job_take(job_->id, holder_, c, &row, row_); !s) return s;
        capcode = c.value_or(0);
        return Status::ok();
    }
    // A rehearsal walks the list in row order and takes the first row whose capcode the register
    // still holds for the job and the rehearsal has not yet used.
    if (list()) {
        // The list's first row still the job's that the rehearsal's own pagers would not
        // have taken.
        for (const reg::JobRow& r : rows_) {
            if (rehearsed_->has(r.capcode)) continue;
            std::optional<reg::Reservation> held;
            if (Status s = reg_.row_of(r.capcode, held); !s) return s;
            if (held && held->state == reg::kForJob) {
                capcode = r.capcode;
                row = r.row;
                return Status::ok();
            }
        }
        return Status::ok();
    }
    // A rehearsal takes nothing: the lowest block capcode still the job's that its own
    // earlier pagers would not have taken.
    for (std::uint32_t c = job_->block_first; c < job_->block_first + job_->block_count; ++c) {
        if (rehearsed_->has(c)) continue;
        std::optional<reg::Reservation> row;
        if (Status s = reg_.row_of(c, row); !s) return s;
        if (row && row->state == reg::kForJob) {
            capcode = c;
            return Status::ok();
        }
    }
    return Status::ok();
}

// A real run claims the pager's individual capcodes in the register before any byte is written; a
// replacement claims them together with the lost pager's record.
Status BatchRegister::begin_writing(const PagerImage& image) {
    if (rehearsal_) return Status::ok();
    fault_point("before-gate");
    std::vector<std::uint32_t> individual;
    if (Status s = reg_.individual(capcode_slots(image, increased_), individual); !s) return s;
    // A replacement claims the lost pager's record and its capcodes at once, one replacement
    // at a time; a killed one leaves them in doubt, naming both.
    Status s = replacement_ ? reg_.begin_replacing(replacement_->old.id, individual, holder_)
                            : reg_.begin_writing(individual, holder_, accepted_);
    // The after-gate fault point fires only when the gate was opened.
    if (s) fault_point("after-gate");
    return s;
}

bool BatchRegister::retrying(std::uint32_t capcode) const {
    return has(retry_, capcode);
}

// Records the pager's outcome and decides what happens to its capcodes: kept for a retry,
// recorded, left in doubt, or given back.
Status BatchRegister::settle(reg::PagerRecord& record) {
    const bool verified = record.outcome == reg::kVerified;
    const bool sent = !record.image_sha256.empty();
    std::vector<std::uint32_t> increased;
    for (const reg::CapcodeSlot& c : record.capcodes)
        if (c.increased) increased.push_back(c.value);
    // A failed pager that was sent bytes may hold its capcodes, so the next take() reclaims the
    // same ones.
    if (!verified && sent) retry_ = increased;
    if (job_) {
        record.job = job_->id;
        record.job_row = list() ? row_ : 0;
        // A label asked for at the pager wins over the one its row gave.
        record.label = label_;
        // With no label asked at the pager, a list row's own label is used.
        if (label_.empty() && list())
            for (const reg::JobRow& r : rows_)
                if (r.row == row_) record.label = row_label(r);
    }
    if (rehearsal_) {
        // A rehearsed pager that failed before any byte was sent frees its capcodes for the next
        // rehearsed pager.
        if (!verified && !sent)
            for (std::uint32_t c : increased) rehearsed_->remove(c);
        return Status::ok();
    }
    fault_point("after-verify");
    if (replacement_) {
        carry_over(*replacement_, record);
        // The record ends the replacement in its own transaction.
        record.replaces = replacement_->old.id;
        record.replace_reason = replacement_->reason;
    }
    Status s = reg_.record(record, holder_, accepted_);
    fault_point("after-record");
    // The register gives a stored record a nonzero id.
    const bool stored = record.id != 0;
    // The replacement counts as done only when the record was stored, the register accepted it and
    // the pager verified.
    if (replacement_ && stored) replaced_ = s && verified;
    if (replacement_ && !verified) record.replaces = 0;
    // Once settle() has run, these capcodes are in the record or under their lease, so release()
    // must not give them back.
    held_.clear();
    // A pager whose record was lost: only a reservation never sent a byte goes back; any
    // other stays taken (its lease ends in doubt).
    if (!stored && !verified && !sent)
        for (std::uint32_t c : increased) (void)reg_.release(c, holder_);
    return s;
}

// Releases every held capcode even after a failure, returning the first error met; held_ is
// cleared either way.
Status BatchRegister::release() {
    Status first;
    for (std::uint32_t c : held_)
        if (Status s = reg_.release(c, holder_); !s && first) first = s;
    held_.clear();
    return first;
}

}  // namespace qrv47::station
