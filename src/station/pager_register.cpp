#include "station/pager_register.h"

#include <ctime>

#include "image/capcode.h"
#include "station/off_thread.h"
#include "station/register_location.h"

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
    if (batch_ && batch_->holding())
        call([this] { batch_.reset(); });
    else
        batch_.reset();
}

void PagerRegister::forget() {
    drop_batch();
    call([this] { reg_.reset(); });
}

void PagerRegister::open() {
    (void)usable("");
}

bool PagerRegister::usable(const std::string& consequence) {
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
    absent_ = !reg_;
    if (released > 0) op_.message(released_note(released), Icon::Information);
    return true;
}

void PagerRegister::show_next(editor::Editor& ed) {
    if (!reg_) return;  // not opened (said at start-up) or holding nothing
    const std::array<bool, 2> increased{ed.state.AutoIncrease1, ed.state.AutoIncrease2};
    std::string notes;
    for (int slot = 0; slot < 2; ++slot) {
        if (!increased[slot]) continue;
        reg::Taken t;
        const std::uint32_t wanted = read_capcode_value(ed.image, slot);
        // Only shown here; what the pager gets is taken before its write.
        if (!call([&] { return reg_->first_free(wanted, t); })) {
            forget();  // said, and opened again, before the pager
            return;
        }
        if (t.capcode == wanted || t.capcode > kMaxCapcode) continue;
        store_capcode(ed.image, slot, t.capcode);
        notes += (notes.empty() ? "" : "\r\n") + skip_note(t);
    }
    if (notes.empty()) return;
    ed.read_capcode();
    op_.message(notes, Icon::Information);
}

bool PagerRegister::before(editor::Editor& ed) {
    drop_batch();
    batch_pager_ = ed.form2.batch;
    writing_ = ed.image;
    if (!usable("; no pager is written")) return false;
    if (!reg_) return true;
    if (!batch_pager_) {
        std::vector<std::pair<std::uint32_t, reg::PagerRecord>> earlier;
        const PagerImage image = ed.image;
        if (Status s = call([&] { return earlier_pagers(*reg_, image, earlier); }); !s) {
            forget();
            op_.message(s.message() + "; no pager is written", Icon::Error);
            return false;
        }
        for (const auto& [capcode, record] : earlier)
            if (!op_.ask_yes_no(earlier_pager_question(capcode, record), Icon::Question))
                return false;
        return true;
    }
    batch_.emplace(*reg_, this_holder(), setup_.rehearsal,
                   std::array<bool, 2>{ed.state.AutoIncrease1, ed.state.AutoIncrease2});
    std::vector<std::string> notes;
    // Taken into a copy: the window paints the editor's image while the register works.
    PagerImage taken = ed.image;
    if (Status s = call([&] { return batch_->take(taken, notes); }); !s) {
        forget();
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
        op_.message(text, Icon::Information);
    }
    return true;
}

bool PagerRegister::after(const editor::Editor& ed, LinkSession& session,
                          const PagerOutcome& outcome, const LogContext& log) {
    if (!reg_ || setup_.rehearsal) {
        batch_.reset();
        return true;
    }
    PagerFacts facts = facts_of(ed, session, outcome);
    // The image as the write began: a batch's advance after a good pager is already in the
    // editor's.
    if (!facts.written) facts.image = writing_;
    if (batch_pager_) facts.increased = {ed.state.AutoIncrease1, ed.state.AutoIncrease2};
    reg::PagerRecord record = make_record(facts, {setup_.program, setup_.version, log});
    Status s =
        call([&] { return batch_ ? batch_->settle(record) : reg_->record(record, this_holder()); });
    batch_.reset();  // settled: it holds nothing
    if (!s) {
        forget();
        op_.message(s.message() + (batch_pager_ ? "; the batch stops" : ""), Icon::Error);
        return false;
    }
    return true;
}

void PagerRegister::abandon() {
    if (batch_ && !call([this] { return batch_->release(); })) forget();
    batch_.reset();
}

}  // namespace qrv47::station
