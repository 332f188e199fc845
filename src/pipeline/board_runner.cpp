#include "pipeline/board_runner.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "editor/editor.h"
#include "image/capcode.h"
#include "pipeline/pager_run.h"
#include "station/batch_log.h"
#include "station/link_session.h"
#include "station/pager_outcome.h"
#include "station/register_batch.h"
#include "station/register_location.h"
#include "station/settings_precedence.h"

namespace qrv47::station {

std::string board_memfile(const std::string& memfile, std::size_t k) {
    return memfile.empty() ? memfile : memfile + "." + std::to_string(k + 1);
}

namespace {
std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}
}  // namespace

// The board's operator: nobody sits at a board's thread.  What is said is kept for the
// pager's outcome; questions are answered No; the progress goes to the front end.
class BoardRunner::BoardOperator : public Operator {
public:
    BoardOperator(const Listener& listener, const std::vector<std::string>& accepted)
        : listener_(listener), accepted_(accepted) {}

    void message(const std::string& text, Icon icon) override {
        shown_.push_back({text, false, false});
        if (listener_.said) listener_.said(text, icon);
    }
    bool ask_yes_no(const std::string& text, Icon icon) override {
        (void)icon;
        const bool yes = std::find(accepted_.begin(), accepted_.end(), text) != accepted_.end() ||
                         (listener_.ask_check && listener_.ask_check(text));
        shown_.push_back({text, true, yes});
        return yes;
    }
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
    void pump_events() override {
        if (pump) pump();
    }
    void progress_setup(int maximum, Rgb) override {
        maximum_ = maximum;
        if (listener_.progress) listener_.progress(0, maximum);
    }
    void progress_value(int value) override {
        if (listener_.progress) listener_.progress(value, maximum_);
    }
    void transfer_status(const std::string& text) override {
        last_status_ = text;
        if (listener_.status && !text.empty()) listener_.status(text);
    }
    void status_note(const std::string& text, Icon icon) override {
        (void)icon;
        shown_.push_back({text, false, false});
    }

    void forget() {
        shown_.clear();
        last_status_.clear();
    }
    const std::vector<ShownText>& shown() const { return shown_; }
    const std::string& last_status() const { return last_status_; }
    // The first thing said, for a failure that ended nothing in particular.
    std::string first_said(const std::string& otherwise) const {
        return shown_.empty() ? otherwise : first_line(shown_.front().text);
    }

    std::function<void()> pump;

private:
    const Listener& listener_;
    const std::vector<std::string>& accepted_;
    std::vector<ShownText> shown_;
    std::string last_status_;
    int maximum_ = 0;
};

// The pager run's front end: what the board's operator kept; the returned pager's question
// goes to the listener.
class BoardRunner::BoardFrontEnd : public pipeline::FrontEnd {
public:
    BoardFrontEnd(const Listener& listener, BoardOperator& op, const BoardSetup& setup)
        : listener_(listener), op_(op), setup_(setup) {}
    bool ask(const pipeline::Question& q) override {
        return listener_.ask && listener_.ask(q.text());
    }
    // Asked before each pager of a job that asks labels.
    std::optional<std::string> label() override {
        label_refused_ = false;
        std::optional<std::string> label = setup_.label ? setup_.label() : std::nullopt;
        label_refused_ = !label;
        return label;
    }
    bool label_refused() const { return label_refused_; }
    void note(const std::string& text) override {
        if (listener_.note) listener_.note(text);
    }
    void pager_starting() override { op_.forget(); }
    std::vector<ShownText> shown() const override { return op_.shown(); }
    void tell_error(const std::string& text) override { op_.message(text, Icon::Error); }

private:
    const Listener& listener_;
    BoardOperator& op_;
    const BoardSetup& setup_;
    bool label_refused_ = false;
};

struct BoardRunner::Parts {
    std::unique_ptr<editor::Editor> ed;
    std::unique_ptr<LinkSession> session;
    std::unique_ptr<reg::Register> reg;
    std::optional<BatchRegister> book;
    std::optional<pipeline::PagerRun> run;
    std::string start_failure;  // what the link said when its start failed
};

BoardRunner::BoardRunner(GangLedger& ledger, BoardSetup setup, Listener listener)
    : ledger_(ledger),
      setup_(std::move(setup)),
      listener_(std::move(listener)),
      op_(std::make_unique<BoardOperator>(listener_, setup_.accepted)),
      front_(std::make_unique<BoardFrontEnd>(listener_, *op_, setup_)),
      thread_([this] { run(); }) {}

BoardRunner::~BoardRunner() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool BoardRunner::write() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_ || quit_) return false;
        busy_ = requested_ = true;
    }
    wake_.notify_all();
    return true;
}

bool BoardRunner::preview() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (busy_ || quit_) return false;
        busy_ = requested_ = previewing_ = true;
    }
    wake_.notify_all();
    return true;
}

bool BoardRunner::busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

void BoardRunner::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return requested_ || quit_; });
        if (quit_) break;
        requested_ = false;
        const bool previewing = std::exchange(previewing_, false);
        lock.unlock();
        if (previewing) {
            const PagerImage next = preview_pager();
            lock.lock();
            busy_ = false;
            lock.unlock();
            // Told once the board takes a write, as done is.
            if (listener_.next)
                listener_.next(read_capcode_value(next, 0), read_capcode_value(next, 1));
            lock.lock();
            continue;
        }
        failure_.clear();
        count_reached_ = false;
        declined_ = false;
        one_pager();
        lock.lock();
        busy_ = false;
        lock.unlock();
        // Told once the board takes another write: the front end may ask at once.
        if (listener_.done) listener_.done(failure_, count_reached_, declined_);
        lock.lock();
    }
    lock.unlock();
    // The editor and the link end on the thread that used them.
    if (parts_ && parts_->book) (void)parts_->book->release();
    parts_.reset();
}

std::string BoardRunner::set_up() {
    parts_ = std::make_unique<Parts>();
    Parts& p = *parts_;
    p.ed = std::make_unique<editor::Editor>(
        *op_, editor::Editor::Config{setup_.link.link, setup_.folder, setup_.link.simulate});
    editor::Editor& ed = *p.ed;
    ed.start_up();
    ed.image = setup_.image;
    ed.apply_loaded_band();
    ed.init_ctl();
    ed.state.current_file = setup_.table;
    ed.mark_saved();
    // A good pager is said in the status line: there is nobody to close a box.
    ed.confirm_each_good_pager = false;
    if (setup_.increased[0]) ed.click_auto_increase(1);
    if (setup_.increased[1]) ed.click_auto_increase(2);

    LinkOptions link = setup_.link;
    if (!setup_.sole) {
        // A simulated board answers on a pseudo-terminal of its own; the port only names it.
        link.port = link.simulate ? std::string() : setup_.board;
        link.memfile = board_memfile(link.memfile, static_cast<std::size_t>(setup_.index));
        link.board = setup_.board;
    }
    p.session = std::make_unique<LinkSession>(ed, *op_, link);
    op_->pump = [this] { parts_->session->pump(); };
    // A board that does not answer is tried again by the pager's write, which then fails as
    // any failed pager does: on record, in the log, the capcodes given back.
    if (!p.session->start()) p.start_failure = op_->first_said({});
    int released = 0;
    if (Status s = open_station_register(link.register_location, setup_.folder, setup_.rehearsal,
                                         p.reg, released);
        !s) {
        op_->pump = nullptr;
        parts_.reset();
        return s.message();
    }
    // The window's boards are one process: each holds its capcodes as its own run.
    if (p.reg) p.book.emplace(*p.reg, board_holder(), setup_.rehearsal, setup_.increased);
    // A job's pagers: capcode 1 from its block, or its list's next row with the row's image.
    if (p.book && setup_.job) p.book->set_job(*setup_.job);
    const RecordContext context{setup_.program, setup_.version,
                                LogContext{setup_.table, p.session->link_name(), setup_.board,
                                           station_name(link), station_user()}};
    pipeline::PagerRun::Options options;
    options.board = setup_.board;
    options.increased = setup_.increased;
    options.ask_labels = static_cast<bool>(setup_.label) && p.book;
    p.run.emplace(ledger_, ed, *p.session, p.reg.get(), p.book ? &*p.book : nullptr, *front_,
                  options, context);
    return {};
}

void BoardRunner::one_pager() {
    op_->forget();
    if (!parts_) {
        if (std::string why = set_up(); !why.empty()) {
            failure_ = why;
            return;
        }
    }
    editor::Editor& ed = *parts_->ed;
    LinkSession& session = *parts_->session;
    if (!ed.form2.open) {
        // The board's batch dialog: opened at the first pager, and again after a stop.
        op_->forget();
        ed.form2.stopped = false;
        ed.pager_write();
        if (!ed.form2.open || !ed.form2.cmdWrite.visible) {
            // The link could not be built (a simulated pager's memory unreadable): its reason,
            // and the board is set up again at the next write.
            failure_ = parts_->start_failure.empty()
                           ? op_->first_said("The batch could not start on this board.")
                           : parts_->start_failure;
            op_->pump = nullptr;
            parts_.reset();
            return;
        }
    }
    op_->forget();
    pipeline::PagerResult r = parts_->run->run_pager();
    // A connection the server dropped since the last pager shows only in this pager's first
    // call, and is opened again after it: nothing was taken or written yet, so a refused
    // pager is tried once more before the refusal stands (a label is not asked twice).
    if (r.outcome == pipeline::Outcome::Refused && !setup_.label && parts_->reg) {
        op_->forget();
        r = parts_->run->run_pager();
    }
    if (listener_.ended) listener_.ended(r);
    // The operator gave no label for this board's pager: nothing written, no failure.
    if (front_->label_refused()) {
        declined_ = true;
        return;
    }
    switch (r.outcome) {
        case pipeline::Outcome::CountReached:
            count_reached_ = true;
            return;
        case pipeline::Outcome::Verified:
            break;
        default:
            // A returned pager the operator would not write over is no failure.
            declined_ = r.outcome == pipeline::Outcome::Returned && r.returned_declined;
            if (!declined_)
                failure_ = r.said.empty() ? (pipeline::pager_ended(r.outcome)
                                                 ? r.record.outcome
                                                 : std::string("The pager was not written."))
                                          : first_line(r.said);
            break;
    }
    if (!r.books) failure_ += (failure_.empty() ? "" : "; ") + r.books.message();
    // Another program may follow the simulated pager in its memory file.
    if (pipeline::pager_ended(r.outcome) && setup_.link.simulate && !setup_.link.memfile.empty())
        (void)session.finish();
}

PagerImage BoardRunner::preview_pager() {
    PagerImage next = ledger_.advance();
    if (!parts_ && !set_up().empty()) parts_.reset();  // the write says why
    reg::Register* reg = parts_ ? parts_->reg.get() : nullptr;
    // A job's capcodes are its block's: nothing to show before its pager takes them.
    for (int slot = 0; reg && !setup_.job && slot < 2; ++slot) {
        if (!setup_.increased[static_cast<std::size_t>(slot)]) continue;
        const std::uint32_t wanted = read_capcode_value(next, slot);
        reg::Taken t;
        if (!reg->first_free(wanted, t) || t.capcode == wanted || t.capcode > kMaxCapcode) continue;
        std::string note;
        if (!skip_note(*reg, t, note)) continue;
        store_capcode(next, slot, t.capcode);
        if (listener_.note) listener_.note(note);
    }
    return next;
}

}  // namespace qrv47::station
