#include "pipeline/pager_run.h"

#include <ctime>

#include "image/addresses.h"
#include "image/capcode.h"
#include "station/register_batch.h"
#include "station/returned_pager.h"
#include "station/verify_report.h"

namespace qrv47::pipeline {

bool pager_ended(Outcome outcome) {
    switch (outcome) {
        case Outcome::Verified:
        case Outcome::Declined:
        case Outcome::NotWritten:
        case Outcome::WriteError:
        case Outcome::VerifyError:
        case Outcome::Interrupted:
            return true;
        default:
            return false;
    }
}

namespace {

Outcome outcome_of(station::PagerEnd end) {
    switch (end) {
        case station::PagerEnd::Verified:
            return Outcome::Verified;
        case station::PagerEnd::Declined:
            return Outcome::Declined;
        case station::PagerEnd::NotWritten:
            return Outcome::NotWritten;
        case station::PagerEnd::WriteError:
            return Outcome::WriteError;
        case station::PagerEnd::VerifyError:
            return Outcome::VerifyError;
        case station::PagerEnd::Interrupted:
            return Outcome::Interrupted;
    }
    return Outcome::NotWritten;
}

std::string first_line(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

}  // namespace

PagerRun::PagerRun(station::GangLedger& ledger, editor::Editor& ed, station::LinkSession& session,
                   reg::Register* reg, station::BatchRegister* book, FrontEnd& front_end,
                   Options options, station::RecordContext context)
    : ledger_(ledger),
      ed_(ed),
      session_(session),
      reg_(reg),
      book_(book),
      front_(front_end),
      options_(std::move(options)),
      context_(std::move(context)) {
    if (!book_ || !reg_) return;
    book_->share_rehearsal(ledger_.rehearsed());
    // Before each pager's first byte its capcodes are marked writing, committed.
    session_.set_write_claim(
        [this](const PagerImage& image) { return book_->begin_writing(image); });
    // A pager that comes back is asked about before anything is written over it.
    session_.set_pager_check([this](const PagerImage& pager) { return check_returned(pager); });
    if (options_.replacement) book_->set_replacement(&*options_.replacement);
}

bool PagerRun::check_returned(const PagerImage& pager) {
    Question q;
    q.kind = Question::Kind::ReturnedPager;
    // What the operator agreed to write already is not asked about again.
    if (Status s = station::returned_pager_uses(*reg_, pager, accepted_, q.uses); !s) {
        front_.tell_error(s.message() + "; nothing was written.");
        return false;
    }
    if (q.uses.empty() || front_.ask(q)) return true;
    declined_ = true;
    return false;
}

bool PagerRun::failed_pager_seated() {
    const int first = capcode_address(0);
    const int last = capcode_address(kCapcodeSlots - 1) + addr::kCapcodeSlotSize - 1;
    PagerImage pager{};
    if (!session_.operations().read_raw(pager, first, last)) return false;
    for (int slot = 0; slot < 2; ++slot)
        if (options_.increased[slot] &&
            read_capcode_value(pager, slot) != read_capcode_value(ed_.image, slot))
            return false;
    return true;
}

Status PagerRun::single_capcodes(bool& declined) {
    declined = false;
    accepted_.clear();
    if (options_.replacement) {
        // The lost pager's capcodes are this pager's to write: the register holds them for it.
        station::apply_replacement(*options_.replacement, ed_.image);
        ed_.read_capcode();
        accepted_ = options_.replacement->capcodes;
    } else if (reg_) {
        std::vector<reg::CapcodeUse> uses;
        if (Status s = station::held_capcode_uses(*reg_, ed_.image, uses); !s) return s;
        for (const reg::CapcodeUse& use : uses) {
            Question q;
            q.kind = Question::Kind::CapcodeHeld;
            q.uses = {use};
            if (!front_.ask(q)) {
                declined = true;
                return Status::ok();
            }
            accepted_.push_back(use.capcode);
        }
    }
    if (book_) book_->set_accepted(accepted_);
    return Status::ok();
}

void PagerRun::abandon() {
    ledger_.give_back();
    if (book_) (void)book_->release();
    retry_ = true;
}

PagerResult PagerRun::run_pager() {
    PagerResult r;
    // The unit's own label, read before anything is taken for the pager: the operator (or a
    // barcode scanner typing a line) may take a while.
    if (options_.ask_labels) {
        std::optional<std::string> label = front_.label();
        if (!label) return r;
        if (book_) book_->set_label(*label);
    }
    // The capcodes this pager gets: where the gang goes on, the first ones the register does
    // not hold.
    if (!ledger_.claim_pager()) {
        r.outcome = Outcome::CountReached;
        return r;
    }
    // One rule after a failure, whoever drives the board: the failed pager seated again gets
    // its in-doubt capcodes back; any other pager is a fresh one and gets the next capcodes,
    // while the failed pager's stay in doubt until a person settles them.
    if (retry_ && book_ && book_->retrying_any() && !failed_pager_seated()) {
        book_->pass_over_retry();
        retry_ = false;
    }
    bool declined = false;
    Status taken = options_.single ? single_capcodes(declined)
                                   : ledger_.take(ed_.image, retry_, [&](PagerImage& image) {
                                         return book_ ? book_->take(image, r.notes) : Status::ok();
                                     });
    if (declined) {
        ledger_.give_back();
        return r;
    }
    if (!taken) {
        ledger_.give_back();
        r.outcome = book_ && book_->list_done() ? Outcome::ListDone : Outcome::Refused;
        r.said = taken.message();
        return r;
    }
    for (int slot = 0; slot < 2; ++slot)
        ed_.txtAddr[slot].text = format_capcode(read_capcode_value(ed_.image, slot));
    r.capcode1 = ed_.txtAddr[0].text;
    r.capcode2 = ed_.txtAddr[1].text;
    r.row = book_ ? book_->row() : 0;
    for (const std::string& note : r.notes) front_.note(note);
    ledger_.started(options_.board, r.capcode1, r.capcode2);
    if (options_.stop_requested && options_.stop_requested()) {
        abandon();
        return r;
    }

    const PagerImage before = ed_.image;
    declined_ = false;
    session_.forget_last_transfer();
    front_.pager_starting();
    bool interrupted = false;
    try {
        if (options_.single)
            ed_.pager_write();
        else
            ed_.programming_write();
    } catch (const PagerAborted&) {
        interrupted = true;
    }
    std::vector<station::ShownText> shown = front_.shown();
    r.backup = session_.last_backup();
    if (!interrupted) {
        // Stopped before the pager's first byte (a capcode clash), said why: not written.
        if (!options_.single && ed_.form2.stopped) {
            abandon();
            r.said = shown.empty() ? std::string() : first_line(shown.front().text);
            return r;
        }
        if (options_.dry_run) {
            r.outcome = session_.dry_run_stop() ? Outcome::Rehearsed : Outcome::Stopped;
            return r;
        }
        // The operator would not write over a pager the register knows (or it could not be
        // asked): nothing was sent, nothing is recorded or logged, its capcodes go back.
        if (session_.stopped_by_check()) {
            abandon();
            r.outcome = Outcome::Returned;
            r.returned_declined = declined_;
            r.said = shown.empty() ? std::string() : first_line(shown.front().text);
            return r;
        }
    }

    station::PagerOutcome result;
    if (interrupted) {
        result.end = station::PagerEnd::Interrupted;
        result.outcome = end_word(result.end);
        result.message = "interrupted by the operator";
    } else {
        r.mismatch = station::describe_verify_failure(session_.operations()).lines;
        std::string mismatch;
        for (const std::string& l : r.mismatch) mismatch += (mismatch.empty() ? "" : "; ") + l;
        result =
            station::classify_pager(ed_.transfer.operation_failed,
                                    session_.operations().last_facts(), shown, false, mismatch);
    }
    r.outcome = outcome_of(result.end);
    r.said = result.message;

    station::PagerFacts facts;
    facts.time = std::time(nullptr);
    facts.image = before;
    if (session_.last_written()) facts.image = facts.written.emplace(*session_.last_written());
    facts.identity = session_.operations().last_identity();
    facts.detail = result.outcome;
    facts.message = result.message;
    facts.backup = r.backup = session_.last_backup();
    facts.interrupted = interrupted;
    facts.increased = options_.increased;
    r.record.capcode1 = r.capcode1;
    r.record.capcode2 = r.capcode2;
    r.record.time = facts.time;
    r.record.outcome = result.outcome;
    r.record.message = result.message;
    r.record.backup = r.backup;
    settle(r, facts);
    return r;
}

void PagerRun::settle(PagerResult& r, const station::PagerFacts& facts) {
    const bool ok = r.outcome == Outcome::Verified;
    (ok ? verified_ : failed_)++;
    retry_ = !ok;
    if (book_) {
        reg::PagerRecord pager = station::make_record(facts, context_);
        if (Status s = book_->settle(pager); !s) r.books = s;
        book_->name_in_log(pager, r.record);
        r.recorded = pager.id;
        if (options_.replacement) r.replaced = book_->replaced();
    }
    station::LogContext board = context_.log;
    board.port = options_.board;  // the board as the operator named it
    if (Status s = ledger_.pager_ended(r.record, board, facts.image, r.row); !s && r.books)
        r.books = s;
    r.number = r.record.pager;
}

}  // namespace qrv47::pipeline
