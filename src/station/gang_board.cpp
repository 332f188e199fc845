#include "station/gang_board.h"

#include "image/capcode.h"

namespace qrv47::station {

GangBoard::Start GangBoard::begin(editor::Editor& ed, std::vector<std::string>& notes,
                                  Status& error) {
    if (!ledger_.claim_pager()) return Start::CountReached;
    Status s = ledger_.take(ed.image, retry_, [&](PagerImage& image) {
        return book_ ? book_->take(image, notes) : Status::ok();
    });
    if (!s) {
        ledger_.give_back();
        error = s;
        return Start::Failed;
    }
    for (int slot = 0; slot < 2; ++slot)
        ed.txtAddr[slot].text = format_capcode(read_capcode_value(ed.image, slot));
    ledger_.started(board_, ed.txtAddr[0].text, ed.txtAddr[1].text);
    return Start::Go;
}

void GangBoard::abandon() {
    ledger_.give_back();
    if (book_) (void)book_->release();
    retry_ = true;
}

Status GangBoard::end(const PagerFacts& facts, BatchRecord& record, const RecordContext& context) {
    const bool ok = record.outcome == "ok";
    (ok ? verified_ : failed_)++;
    retry_ = !ok;
    Status first;
    // The register first: every station asks it before each pager, so a run stopped between
    // the record and the table's save still has the next run pass over this capcode.
    if (book_) {
        reg::PagerRecord pager = make_record(facts, context);
        if (Status s = book_->settle(pager); !s) first = s;
        book_->name_in_log(pager, record);
    }
    LogContext board = context.log;
    board.port = board_;  // the board as the operator named it
    const int row = book_ ? book_->row() : 0;
    if (Status s = ledger_.pager_ended(record, board, facts.image, row); !s && first) first = s;
    return first;
}

}  // namespace qrv47::station
