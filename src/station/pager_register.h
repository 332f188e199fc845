#pragma once
// The programming register around the editor's Pager>Write, as the window keeps it (qrv47ctl
// keeps the same records from its own commands):
//   - before a batch pager the capcodes the batch increases are taken (the first ones no other
//     pager holds), and the batch dialog shows them before its Write is pressed;
//   - a single write of a capcode the register holds as another pager's, or in doubt, is asked
//     about first;
//   - just before the first byte of any write (the link session's write claim) the pager's
//     individual capcodes are marked writing, committed: claim();
//   - every pager written is recorded once its write has ended.
// A rehearsal (--simulate) reads the register and never writes it, nor creates it.  A register
// that cannot be opened is said once, tried again before every pager, and no pager is written
// while it fails.  A connection to a server that dropped is opened again before the next pager.
//
// Threads: every register call runs on a thread of its own while the caller's thread pumps
// the operator's events (off_thread.h), so a server that stops answering never freezes the
// window; `waiting` tells the window meanwhile, which then starts nothing.  What the operator
// is told is told on the caller's thread; claim() tells nothing itself: it returns its
// error, which the link session shows.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/operator.h"
#include "editor/editor.h"
#include "register/register.h"
#include "station/link_session.h"
#include "station/pager_outcome.h"
#include "station/pager_replacement.h"
#include "station/register_batch.h"

namespace qrv47::station {

// What one pager's ended write leaves for its record (the outcome as classify_pager says).
PagerFacts facts_of(const editor::Editor& ed, LinkSession& session, const PagerOutcome& outcome);

class PagerRegister {
public:
    struct Setup {
        std::string option;  // --register, empty for the station's own
        std::string folder;  // the program folder
        bool rehearsal = false;
        std::string program;  // for the records: "qrv47"
        std::string version;
    };
    PagerRegister(Operator& op, Setup setup);

    // At start-up: a register that cannot be opened is said here.
    void open();
    // The batch dialog is about to show the next pager's capcodes: the increased ones move
    // past capcodes already programmed, and the operator is told so (once for each run of
    // capcodes passed over; it costs no keypress on the pagers after it).
    void show_next(editor::Editor& ed);
    // Before the write.  False, after telling the operator, when no pager may be written:
    // the register cannot be used, or (a single write) the operator declines writing a
    // capcode another pager has.
    bool before(editor::Editor& ed);
    // The pager's write has ended: its record.  False, after telling the operator, when the
    // register could not take it (a batch stops).
    bool after(const editor::Editor& ed, LinkSession& session, const PagerOutcome& outcome,
               const LogContext& log);
    // The link session's write claim (LinkSession::set_write_claim): before the first byte of
    // the write that before() let through.  An error: the pager must not be written.
    Status claim(const PagerImage& image);
    // before() succeeded but the pager is not written: its capcodes go back.
    void abandon();
    // The link session's pager check (LinkSession::set_pager_check): the capcodes the pager
    // holds now, read from it before its write.  One the register knows (a verified pager's,
    // or in doubt) is asked about; false when the operator says No (nothing is written and
    // nothing recorded: a batch's reserved capcodes go back) or the register cannot be read.
    bool check_returned(const PagerImage& pager);

    // Pager > Replace pager…: the next single write takes the capcodes of the lost pager
    // whose verified record holds `capcode`.  False, after telling the operator why, when it
    // is refused; otherwise `plan` says what to write (apply_replacement()).  The old record
    // is marked replaced once the new pager verified; end_replacement() after the write.
    bool start_replacement(std::uint32_t capcode, const std::string& reason, Replacement& plan);
    void end_replacement() { replacement_.reset(); }

    const reg::Register* opened() const { return reg_.get(); }

    // The batch programs a production job's pagers (the Job dialog's): capcode 1 from the
    // job's block, the job and `label` on each record, as `qrv47ctl batch --job` does.
    // nullopt: an ordinary batch again.
    void set_job(std::optional<reg::Job> job, std::string label);
    // The batch's last pager failed after its write began with capcode 1 `capcode`: the next
    // pager is its retry, with that capcode (BatchRegister::retrying).
    bool retrying(std::uint32_t capcode) const { return batch_ && batch_->retrying(capcode); }

    // The job and the label the last pager's record has (empty for none): its log line's.
    const std::string& last_job_name() const { return last_job_name_; }
    const std::string& last_label() const { return last_label_; }

    // Told true while a register call runs on its own thread and the window pumps its events
    // (the window refuses Pager commands meanwhile), false when it has returned.
    std::function<void(bool)> waiting;

private:
    // Opens the register when it is not yet; false (said) when it cannot be.
    bool usable(const std::string& consequence);
    // One try of before(): nullopt when a register call failed and this is not the last try
    // (nothing said yet).
    std::optional<bool> before_once(editor::Editor& ed, bool last_try);
    bool lost() const;
    // Runs `work` (register calls only) off the window's thread; see off_thread.h.
    template <typename F>
    auto call(F&& work) -> decltype(work());
    // The connection is gone (a server restarted, a dropped link): the register is opened
    // again before the next pager rather than refusing every write until a restart.
    void forget();
    // Ends the batch's bookkeeping (what it gives back, off the window's thread).
    void drop_batch();

    Operator& op_;
    Setup setup_;
    std::unique_ptr<reg::Register> reg_;
    bool absent_ = false;  // a rehearsal's register that does not exist: it holds nothing
    std::optional<BatchRegister> batch_;
    std::array<bool, 2> batch_increased_{};
    bool batch_pager_ = false;
    bool armed_ = false;                   // before() let a write through: claim() may mark it
    std::vector<std::uint32_t> accepted_;  // a single write's capcodes the operator agreed to
    PagerImage writing_{};                 // the editor's image as the write began
    bool declined_ = false;                // the operator would not write over this pager
    std::optional<Replacement> replacement_;
    std::optional<reg::Job> job_;          // set_job()
    std::string label_;
    std::int64_t batch_job_ = 0;  // the job batch_ was made for (0: none)
    std::string last_job_name_, last_label_;
};

}  // namespace qrv47::station
