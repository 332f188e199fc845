#pragma once
// A batch's bookkeeping in the programming register, for qrv47ctl and the window alike:
// before each pager the capcodes the batch increases are reserved (the first ones no other
// pager has), and after it the pager is recorded and its reservations settled.
//
//   BatchRegister batch(*reg, this_holder(), rehearsal, {increase1, increase2});
//   per pager:  batch.take(ed.image, notes)      -> say the notes, show the capcodes
//               ... the write's gate: batch.begin_writing(image) before the first byte ...
//               ... write and verify ...
//               batch.settle(record)             -> a failure stops the batch
//   on a stop before the write: batch.release()
//
// A pager that failed after its write began leaves its capcodes in doubt; the batch's next
// pager wanting the same capcode (the technician's retry of that pager: a failed pager does
// not advance the table) takes them back.  Any other next pager, or the batch's end, leaves
// them in doubt for a person to settle.
//
// A rehearsal (--simulate, --dry-run) only reads: take() finds where the batch would land,
// passing over what the rehearsal's own earlier pagers would have taken, and settle()
// records nothing.

#include <array>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "image/pager_image.h"
#include "register/register.h"
#include "station/batch_log.h"
#include "station/pager_replacement.h"

namespace qrv47::station {

// What a front end knows about one pager once its write has ended.
struct PagerFacts {
    std::time_t time = 0;
    PagerImage image{};                 // the editor's image as programmed (PC characters)
    std::optional<PagerImage> written;  // as sent to the pager, when the write got that far
    std::string identity;               // the pager's identity block as read before writing
    std::string detail;                 // the log's outcome: ok, declined, write-error ...
    std::string message;                // what the operator was shown about that pager
    std::string backup;
    bool interrupted = false;         // the operator aborted the pager mid-way
    std::array<bool, 2> increased{};  // capcode 1, capcode 2 increased by the batch
};

// Who programs, for every record of a run.
struct RecordContext {
    std::string program;  // "qrv47ctl" or "qrv47"
    std::string version;
    LogContext log;  // table, link, port, host, user
};

reg::PagerRecord make_record(const PagerFacts& facts, const RecordContext& context);

// "capcodes 1000–1004 are already programmed, capcode 1005 is in doubt ...; continuing at
// 1006": what holds each capcode passed over, as the register has it.
Status skip_note(reg::Register& reg, const reg::Taken& taken, std::string& note);

// "Capcode 1234567 is already in a pager programmed on 2026-05-01 at station bench2 ...": the
// question before a single write of a capcode the register holds.
std::string earlier_pager_question(std::uint32_t capcode, const reg::PagerRecord& earlier);

// The six capcode slots of an image; slots 0 and 1 marked as `increased` says.
std::array<reg::CapcodeSlot, 6> capcode_slots(const PagerImage& image,
                                              std::array<bool, 2> increased);

// The enabled capcodes a batch writes into every pager (not increased) must be group
// capcodes: the first that is not, with the command that declares it, as an error.  `own`:
// slots a list's row gives its pager itself, individual as an increased one is (the write's
// gate claims them), so not shared.
Status check_shared_capcodes(reg::Register& reg, const PagerImage& image,
                             std::array<bool, 2> increased, std::array<bool, 6> own = {});

// Before a single write: each individual capcode of `image` that a verified pager holds (with
// that pager's record), or that is in doubt (with the station of the write that may have
// reached a pager).
Status held_capcode_uses(reg::Register& reg, const PagerImage& image,
                         std::vector<reg::CapcodeUse>& out);
// The question about held capcodes, one paragraph each: "Capcode 1234567 is already in a
// pager programmed on ...", or the in-doubt one.
std::string held_capcode_text(const std::vector<reg::CapcodeUse>& uses);

// held_capcode_uses(), each with the question to ask the operator (yes writes it; the register
// then keeps both records).
struct EarlierUse {
    std::uint32_t capcode = 0;
    std::string question;
    bool in_doubt = false;  // else a verified pager holds it
};
Status single_write_questions(reg::Register& reg, const PagerImage& image,
                              std::vector<EarlierUse>& out);

// "Capcode 1234567 is in doubt in the register ...": the question before a single write of an
// in-doubt capcode.
std::string in_doubt_question(std::uint32_t capcode, const reg::Reservation& row);

// The register records of one pager as the production log writes them (same columns).
BatchRecord log_record_of(const reg::PagerRecord& record, LogContext& context);

// The capcodes a rehearsal's pagers would have taken.  The boards of one rehearsal share one,
// so that they show what the real run would do: each board a capcode of its own.
class RehearsedCapcodes {
public:
    bool has(std::uint32_t capcode) const;
    void add(std::uint32_t capcode);
    void remove(std::uint32_t capcode);

private:
    mutable std::mutex mutex_;
    std::vector<std::uint32_t> taken_;
};

// Why a list job of `rows` rows has no row left to program: "all 3 rows of job x are done",
// or how many verified while the others are in doubt or at another station.
Status list_end_text(reg::Register& reg, const reg::Job& job, std::size_t rows, std::string& out);

class BatchRegister {
public:
    BatchRegister(reg::Register& reg, reg::Holder holder, bool rehearsal,
                  std::array<bool, 2> increased);
    ~BatchRegister();

    // Takes the capcodes the next pager receives into `image` (slots 0 and 1 as increased):
    // each is the first one at or above the image's value that no pager holds.  `notes` gets
    // one line for every run of capcodes passed over.
    Status take(PagerImage& image, std::vector<std::string>& notes);
    // The write's gate, before its first byte: the pager's capcodes are marked writing and
    // committed.  An error: the pager must not be written.
    Status begin_writing(const PagerImage& image);
    // Records the pager; a verified pager keeps its reservations, any other releases them.
    Status settle(reg::PagerRecord& record);
    // Releases reservations not settled (the pager was never written).
    Status release();
    bool holding() const { return !held_.empty(); }
    // The last pager failed after its write began with `capcode`: the next take() is its
    // retry and takes that capcode back.
    bool retrying(std::uint32_t capcode) const;
    // Some capcode is in doubt for the next take() to take back.
    bool retrying_any() const { return !retry_.empty(); }
    // The next pager is not the failed one: it takes fresh capcodes, and the failed pager's
    // stay in doubt (never handed out again) until a person settles them.
    void pass_over_retry() { retry_.clear(); }
    // The batch programs the job's pagers: capcode 1 of each is the job's next block capcode
    // (whatever the image holds), and each record names the job and the pager's label.
    // A job made from a list (no block): each pager takes the list's next row, and take()
    // makes the whole image, the job's table with the row's edits.  Before the first pager
    // the rows still to program are checked against the register again: a capcode another
    // pager holds stops the batch, naming the row.
    void set_job(const reg::Job& job) { job_ = job; }
    void set_label(std::string label) { label_ = std::move(label); }
    // The job and label of the pager settled last, for its line in the production log.
    void name_in_log(const reg::PagerRecord& settled, BatchRecord& line) const {
        if (!job_) return;
        line.job = job_->name;
        line.label = settled.label;
    }
    bool rehearsal() const { return rehearsal_; }
    // A rehearsal on several boards: what the boards' pagers would have taken is `shared`'s,
    // which outlives this batch.
    void share_rehearsal(RehearsedCapcodes& shared) { rehearsed_ = &shared; }
    // A single write (nothing increased): the capcodes the operator agreed to write although
    // another pager holds them or they are in doubt; the gate and the record let them pass.
    void set_accepted(std::vector<std::uint32_t> accepted) { accepted_ = std::move(accepted); }
    // A single write that replaces a lost pager (`plan` outlives the batch): its record takes
    // the lost pager's job, row and label, and once it verified the lost pager's record is
    // marked replaced by it.
    void set_replacement(const Replacement* plan) { replacement_ = plan; }
    // After settle() of a replacement that was recorded: whether the lost pager's record is
    // marked replaced (the new pager verified); nullopt when nothing was recorded.
    std::optional<bool> replaced() const { return replaced_; }
    // The list's row of the pager taken last (0: none, or a block).
    int row() const { return row_; }
    // take() refused because no row of the list is left: the batch is done, not failed.
    bool list_done() const { return list_done_; }

private:
    reg::Register& reg_;
    reg::Holder holder_;
    bool rehearsal_;
    std::array<bool, 2> increased_;
    std::vector<std::uint32_t> held_;
    std::vector<std::uint32_t> retry_;  // in doubt after a failed write: the retry's own
    RehearsedCapcodes own_rehearsed_;
    RehearsedCapcodes* rehearsed_ = &own_rehearsed_;  // what a rehearsal's pagers would take
    std::optional<reg::Job> job_;
    std::vector<std::uint32_t> accepted_;
    const Replacement* replacement_ = nullptr;
    std::optional<bool> replaced_;
    std::string label_;
    std::vector<reg::JobRow> rows_;  // a list job's rows, read at its first pager
    bool rows_read_ = false;
    int row_ = 0;
    bool list_done_ = false;

    bool list() const { return job_ && job_->block_count == 0; }
    // The job's next block capcode for slot 0 (0: the block is used up); for a list, its next
    // row's capcode, and `row` the row.
    Status take_for_job(std::uint32_t& capcode, int& row);
    // Reads the list and checks its rows left against the register (once, at the first pager).
    Status read_rows();
    // The whole image of a list's row.
    Status make_row_image(int row, PagerImage& image) const;
    // Why no row is left, with how many were verified.
    Status list_done_status();
};

}  // namespace qrv47::station
