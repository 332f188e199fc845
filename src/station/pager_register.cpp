#include "station/pager_register.h"

#include <ctime>

#include "image/capcode.h"
#include "station/off_thread.h"
#include "station/register_location.h"
#include "station/returned_pager.h"

namespace qrv47::station {

PagerFacts facts_of(const editor::Editor& ed, LinkSession& session, const PagerOutcome& outcome) {
    PagerFacts facts;
    facts.time = std::time(nullptr);
    facts.image = ed.image;
    if (session.last_written()) facts.image = facts.written.emplace(*session.last_written());
    facts.identity = session.operations().last_identity();
    facts.detail = outcome.outcome;
    facts.message = outcome.message;
    facts.backup = session.last_backup();
    return facts;
}

PagerRegister::PagerRegister(Operator& op, Setup setup) : op_(op), setup_(std::move(setup)) {}

template <typename F>
auto PagerRegister::call(F&& work) -> decltype(work()) {
    struct Waiting {
        const std::function<void(bool)>& told;
        explicit Waiting(const std::function<void(bool)>& t) : told(t) {
            if (told) told(true);
        }
        ~Waiting() {
            if (told) told(false);
        }
    } waiting_now(waiting);
    return off_thread(op_, std::forward<F>(work));
}

void PagerRegister::drop_batch() {
    // Its end gives back what it holds: register calls too.
    if (batch_) call([this] { batch_.reset(); });
}

void PagerRegister::forget() {
    drop_batch();
    call([this] { reg_.reset(); });
}

bool PagerRegister::lost() const {
    return reg_ && reg_->connection_lost();
}

void PagerRegister::open() {
    (void)usable("");
}

bool PagerRegister::usable(const std::string& consequence) {
    // A server that dropped the connection: opened again, from scratch, before this pager.
    if (lost()) forget();
    if (reg_ || absent_) return true;
    int released = 0;
    if (Status s = call([&] {
            return open_station_register(setup_.option, setup_.folder, setup_.rehearsal, reg_,
                                         released);
        });
        !s) {
        op_.message(s.message() + consequence, Icon::Error);
        return false;
    }
    if (!reg_ && setup_.rehearsal) {
        // A rehearsal on a register not made yet: the real run would start from an empty
        // one, which the rehearsal keeps in memory (its own pagers' capcodes taken).
        Status error;
        reg_ = reg::Register::open(":memory:", error);
    }
    absent_ = !reg_;
    if (released > 0) op_.status_note(released_note(released), Icon::Information);
    return true;
}

void PagerRegister::set_job(std::optional<reg::Job> job, std::string label) {
    job_ = std::move(job);
    label_ = std::move(label);
}

void PagerRegister::show_next(editor::Editor& ed) {
    if (!reg_) return;  // not opened (said at start-up) or holding nothing
    const std::array<bool, 2> increased{ed.state.AutoIncrease1, ed.state.AutoIncrease2};
    std::string notes;
    // A job's pager takes its block's lowest free capcode (nothing is passed over), unless it
    // is the retry of a pager that failed after its write began, which takes that one back.
    if (job_ && increased[0] && !retrying(read_capcode_value(ed.image, 0))) {
        long long left = 0;
        std::uint32_t next = 0;
        int row = 0;
        // A list's rows go in the list's order, not by capcode.
        if (call([&] {
                return job_->block_count ? reg_->job_left(job_->id, left, next)
                                         : reg_->job_next_row(job_->id, row, next);
            }) &&
            next) {
            store_capcode(ed.image, 0, next);
            ed.read_capcode();
        }
    }
    for (int slot = 0; slot < 2; ++slot) {
        if (!increased[slot] || (job_ && slot == 0)) continue;
        reg::Taken t;
        const std::uint32_t wanted = read_capcode_value(ed.image, slot);
        // Only shown here; what the pager gets is taken before its write.
        if (!call([&] { return reg_->first_free(wanted, t); }) || t.capcode == wanted ||
            t.capcode > kMaxCapcode)
            continue;
        std::string note;
        if (!call([&] { return skip_note(*reg_, t, note); })) continue;
        store_capcode(ed.image, slot, t.capcode);
        notes += (notes.empty() ? "" : "\r\n") + note;
    }
    if (notes.empty()) return;
    ed.read_capcode();
    // A note, not a box: the batch's next key is meant for a pager.
    op_.status_note(notes, Icon::Information);
}

bool PagerRegister::before(editor::Editor& ed) {
    // Nothing is written yet: a connection the server dropped since the last call shows only
    // in this pager's first call (the register connects again after it), so a failed call is
    // made once more before the operator is told.
    const std::optional<bool> first = before_once(ed, false);
    return first ? *first : *before_once(ed, true);
}

std::optional<bool> PagerRegister::before_once(editor::Editor& ed, bool last_try) {
    armed_ = false;
    declined_ = false;
    accepted_.clear();
    batch_pager_ = ed.form2.batch;
    if (!batch_pager_) drop_batch();
    writing_ = ed.image;
    if (!usable("; no pager is written")) return false;
    if (!reg_) return true;
    if (!batch_pager_ && replacement_) {
        // The lost pager's capcodes, which this pager takes over.
        accepted_ = replacement_->capcodes;
        armed_ = true;
        return true;
    }
    if (!batch_pager_) {
        std::vector<EarlierUse> earlier;
        const PagerImage image = ed.image;
        if (Status s = call([&] { return single_write_questions(*reg_, image, earlier); }); !s) {
            if (!last_try) return std::nullopt;
            op_.message(s.message() + "; no pager is written", Icon::Error);
            return false;
        }
        for (const EarlierUse& e : earlier) {
            if (!op_.ask_yes_no(e.question, Icon::Question)) return false;
            accepted_.push_back(e.capcode);
        }
        armed_ = true;
        return true;
    }
    const std::array<bool, 2> increased{ed.state.AutoIncrease1, ed.state.AutoIncrease2};
    // One batch keeps its bookkeeping from pager to pager: a failed pager's retry takes back
    // its own capcode.
    const std::int64_t job = job_ ? job_->id : 0;
    if (batch_ && (batch_increased_ != increased || batch_job_ != job)) drop_batch();
    if (!batch_) {
        batch_.emplace(*reg_, this_holder(), setup_.rehearsal, increased);
        if (job_) batch_->set_job(*job_);
    }
    batch_increased_ = increased;
    batch_job_ = job;
    batch_->set_label(job_ ? label_ : std::string());
    std::vector<std::string> notes;
    // Taken into a copy: the window paints the editor's image while the register works.
    PagerImage taken = ed.image;
    if (Status s = call([&] { return batch_->take(taken, notes); }); !s) {
        (void)call([this] { return batch_->release(); });
        if (!last_try) return std::nullopt;
        op_.message(s.message() + "; the batch stops", Icon::Error);
        return false;
    }
    ed.image = taken;
    ed.read_capcode();
    writing_ = ed.image;
    // Another station took what the dialog showed: said, as the dialog's own move is.
    if (!notes.empty()) {
        std::string text;
        for (const std::string& n : notes) text += (text.empty() ? "" : "\r\n") + n;
        op_.status_note(text, Icon::Information);
    }
    armed_ = true;
    return true;
}

Status PagerRegister::claim(const PagerImage& image) {
    if (!armed_ || !reg_ || setup_.rehearsal) return Status::ok();
    return call([&] {
        if (batch_pager_ && batch_) return batch_->begin_writing(image);
        std::vector<std::uint32_t> individual;
        if (Status s = reg_->individual(capcode_slots(image, {false, false}), individual); !s)
            return s;
        return reg_->begin_writing(individual, this_holder(), accepted_);
    });
}

bool PagerRegister::after(const editor::Editor& ed, LinkSession& session,
                          const PagerOutcome& outcome, const LogContext& log) {
    armed_ = false;
    last_job_name_.clear();
    last_label_.clear();
    if (!reg_) return true;
    if (declined_) {
        // Nothing was sent to the pager the operator would not write over: nothing to record,
        // and a batch's reservation goes back.
        declined_ = false;
        accepted_.clear();
        if (batch_pager_ && batch_) (void)call([this] { return batch_->release(); });
        return true;
    }
    PagerFacts facts = facts_of(ed, session, outcome);
    // The image as the write began: a batch's advance after a good pager is already in the
    // editor's.
    if (!facts.written) facts.image = writing_;
    if (batch_pager_) facts.increased = {ed.state.AutoIncrease1, ed.state.AutoIncrease2};
    reg::PagerRecord record = make_record(facts, {setup_.program, setup_.version, log});
    if (setup_.rehearsal) {
        // Nothing is recorded; a rehearsal's batch only keeps what its pagers would have taken.
        if (batch_pager_ && batch_) (void)call([&] { return batch_->settle(record); });
        if (record.job && job_) last_job_name_ = job_->name;
        last_label_ = record.label;
        return true;
    }
    // A replacement stands in the lost pager's place: its job, row and label.
    if (!batch_pager_ && replacement_) carry_over(*replacement_, record);
    Status s = call([&] {
        return batch_pager_ && batch_ ? batch_->settle(record)
                                      : reg_->record(record, this_holder(), accepted_);
    });
    accepted_.clear();
    if (record.job && job_) last_job_name_ = job_->name;
    last_label_ = record.label;
    if (!s) {
        op_.message(s.message() + (batch_pager_ ? "; the batch stops" : ""), Icon::Error);
        return false;
    }
    if (!batch_pager_ && replacement_) {
        bool done = false;
        const Replacement plan = *replacement_;
        replacement_.reset();
        if (Status m = call([&] { return finish_replacement(*reg_, plan, record, done); }); !m) {
            op_.message(m.message(), Icon::Error);
            return false;
        }
        if (done)
            op_.status_note(replaced_note(plan, record), Icon::Information);
        else
            op_.message(not_replaced_note(plan), Icon::Warning);
    }
    return true;
}

bool PagerRegister::check_returned(const PagerImage& pager) {
    if (!armed_ || !reg_) return true;
    std::string question;
    const std::vector<std::uint32_t> known = accepted_;
    if (Status s = call([&] { return returned_pager_question(*reg_, pager, known, question); });
        !s) {
        op_.message(s.message() + "; nothing was written.", Icon::Error);
        return false;
    }
    if (question.empty() || op_.ask_yes_no(question, Icon::Question)) return true;
    declined_ = true;
    return false;
}

bool PagerRegister::start_replacement(std::uint32_t capcode, const std::string& reason,
                                      Replacement& plan) {
    replacement_.reset();
    if (!usable("; no pager is written")) return false;
    if (!reg_) {
        op_.message("No verified pager in the register holds capcode " + format_capcode(capcode) +
                        "; nothing was written.",
                    Icon::Error);
        return false;
    }
    if (Status s = call([&] { return plan_replacement(*reg_, capcode, reason, plan); }); !s) {
        op_.message(s.message() + "; nothing was written.", Icon::Error);
        return false;
    }
    replacement_ = plan;
    return true;
}

void PagerRegister::abandon() {
    armed_ = false;
    if (batch_) (void)call([this] { return batch_->release(); });
    drop_batch();
}

}  // namespace qrv47::station
