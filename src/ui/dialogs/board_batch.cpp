#include "ui/dialogs/board_batch.h"

#include <QMetaObject>

#include "editor/editor.h"
#include "image/capcode.h"
#include "programming/operations.h"
#include "station/verify_report.h"
#include "ui/dialogs/programming_dialog.h"
#include "ui/main_window.h"
#include "ui/qt_operator.h"

namespace qrv47::ui {

template <typename F>
void BoardBatch::later(F&& f) {
    // Queued: the call runs on the window's thread, and not at all once the batch is gone.
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::QueuedConnection);
}

BoardBatch::BoardBatch(editor::Editor& ed, QtOperator& op, MainWindow& window,
                       station::GangLedger& ledger, station::BoardSetup board, bool advance_kept)
    : ed_(ed), op_(op), window_(window), ledger_(ledger), advance_kept_(advance_kept) {
    station::BoardRunner::Listener listener;
    listener.status = [this](const std::string& text) {
        later([this, text] {
            ed_.runner_status(text);
            render();
        });
    };
    listener.progress = [this](int value, int maximum) {
        later([this, value, maximum] {
            ed_.runner_progress(value, maximum);
            render();
        });
    };
    listener.ask = [this](const std::string& q) { return ask_for_board(q, Icon::Question); };
    listener.ask_check = [this](const std::string& q) { return ask_for_board(q, Icon::Warning); };
    listener.note = [this](const std::string& text) {
        // A note, not a box: the batch's next key is meant for a pager.
        later([this, text] { op_.status_note(text, Icon::Information); });
    };
    listener.said = [this](const std::string& text, Icon icon) {
        later([this, text, icon] { said_.emplace_back(text, icon); });
    };
    listener.ended = [this](const pipeline::PagerResult& r) { later([this, r] { result_ = r; }); };
    listener.done = [this](const std::string& failure, bool, bool) {
        later([this, failure] { pager_done(failure); });
    };
    listener.next = [this](std::uint32_t capcode1, std::uint32_t capcode2) {
        later([this, capcode1, capcode2] {
            ed_.runner_capcodes(capcode1, capcode2);
            render();
        });
    };
    runner_ = std::make_unique<station::BoardRunner>(ledger_, std::move(board), listener);
}

BoardBatch::~BoardBatch() {
    {
        std::lock_guard<std::mutex> lock(asking_);
        ending_ = true;
        if (pending_) pending_->set_value(false);
        pending_.reset();
    }
    runner_.reset();
}

void BoardBatch::exec() {
    ProgrammingDialog& dialog = *window_.programming_dialog();
    std::function<void()> own = dialog.swap_write([this] { write(); });
    // "Verify Error!" names the bytes that differ on the board's pager, not the window's.
    std::function<std::string()> details = std::move(op_.hooks.verify_details);
    op_.hooks.verify_details = [this] { return verify_details_; };
    ed_.open_runner_batch();
    // Write waits until the first pager's capcodes are shown, as the register has them.
    runner_->preview();
    dialog.render_now();
    dialog.activateWindow();
    dialog.exec();
    if (ed_.form2.open) window_.forward([this] { ed_.programming_exit(); });
    op_.hooks.verify_details = std::move(details);
    dialog.swap_write(std::move(own));
}

void BoardBatch::write() {
    if (!ed_.form2.open || !ed_.form2.cmdWrite.enabled) return;
    if (!runner_->write()) return;
    said_.clear();
    result_.reset();
    ed_.runner_pager_started();
}

void BoardBatch::render() {
    if (ed_.form2.open) window_.programming_dialog()->render_now();
}

bool BoardBatch::ask_for_board(const std::string& question, Icon icon) {
    std::future<bool> reply;
    {
        std::lock_guard<std::mutex> lock(asking_);
        if (ending_) return false;
        pending_ = std::make_shared<std::promise<bool>>();
        reply = pending_->get_future();
    }
    later([this, question, icon] {
        render();
        const bool yes = op_.ask_yes_no(question, icon);
        std::lock_guard<std::mutex> lock(asking_);
        if (pending_) pending_->set_value(yes);
        pending_.reset();
    });
    return reply.get();
}

void BoardBatch::pager_done(const std::string& failure) {
    std::optional<pipeline::PagerResult> r = std::move(result_);
    result_.reset();
    if (!r) {
        // The board could not be set up (its register cannot be opened): nothing written.
        if (!failure.empty()) op_.message(failure + "; no pager is written", Icon::Error);
        ed_.stop_runner_batch({});
        return window_.render();
    }
    show_result(*r);
}

void BoardBatch::show_result(const pipeline::PagerResult& r) {
    using pipeline::Outcome;
    // The pager's books are kept by now; their failure is said first, and stops the batch.
    bool stop = false;
    if (!r.books) {
        op_.message(r.books.message() + "; the batch stops", Icon::Error);
        stop = true;
    }
    std::vector<std::string> mismatch = r.mismatch;
    verify_details_ =
        mismatch.empty() ? std::string() : station::verify_failure_text({std::move(mismatch), 0});
    std::string last;  // the last failure said: the status line's
    for (const auto& [text, icon] : said_) {
        op_.message(text, icon);
        if (icon == Icon::Error) last = text;
    }
    said_.clear();
    switch (r.outcome) {
        case Outcome::Verified: {
            ++written_;
            if (advance_kept_ && r.books) ed_.capcode_advance_saved();
            // One key per pager unless each good pager is confirmed: the status line says it.
            const bool quiet = !ed_.form2.chkConfirm.checked;
            ed_.runner_pager_ended(true, true, quiet ? kVerifySuccess : "");
            if (quiet)
                op_.status_note(kVerifySuccess, Icon::Information);
            else
                op_.message(kVerifySuccess, Icon::Information);
            break;
        }
        case Outcome::Declined:
        case Outcome::NotWritten:
        case Outcome::WriteError:
        case Outcome::VerifyError:
        case Outcome::Interrupted:
            ed_.runner_pager_ended(true, false, last.empty() ? r.said : last);
            break;
        case Outcome::Returned:
            // Nothing was sent to the pager: nothing counted, its capcodes went back.
            ed_.runner_pager_ended(false, false, last);
            break;
        default:
            // Stopped before the write (a capcode clash), or no capcodes to be had.
            if (last.empty() && !r.said.empty())
                op_.message(r.said + (r.outcome == Outcome::Refused ? "; the batch stops" : ""),
                            Icon::Error);
            stop = true;
            break;
    }
    if (stop) {
        ed_.stop_runner_batch({});
        return window_.render();
    }
    // The next pager's capcodes as the register has them now (another station may have
    // taken some meanwhile); Write waits for them.
    window_.render();
    if (!runner_->preview()) show_next();
}

void BoardBatch::show_next() {
    const PagerImage next = ledger_.advance();
    ed_.runner_capcodes(read_capcode_value(next, 0), read_capcode_value(next, 1));
    window_.render();
}

}  // namespace qrv47::ui
