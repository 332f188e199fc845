#pragma once
// One board of a gang, pager by pager: what qrv47ctl's batch with several --port and the
// window's gang dialog both do around each pager a board programs.  Before it: the pager is
// counted, its increased capcodes are taken where the gang goes on and past what the register
// holds, and the other boards hear it started.  After it: the register's record, then the
// gang's advance and log line.  The write itself is the front end's (the editor's batch Write
// on the board's own link session).
//
//   GangBoard board(ledger, "/dev/ttyUSB1");  board.set_register(&book);  // when there is one
//   per pager:  board.begin(ed, notes, error)  -> Go: write it; CountReached / Failed: stop
//               ... stopped before its first byte: board.abandon()
//               board.end(facts, record, context)  -> an error stops this board
//
// A failed pager leaves the board's next pager a retry: it keeps the failed pager's capcodes
// (the register gives back the ones it left in doubt), as a single board's batch does.

#include <string>
#include <vector>

#include "common/status.h"
#include "editor/editor.h"
#include "station/gang_batch.h"
#include "station/register_batch.h"

namespace qrv47::station {

class GangBoard {
public:
    GangBoard(GangLedger& ledger, std::string board) : ledger_(ledger), board_(std::move(board)) {}
    // The board's own register connection's bookkeeping; none without a register.
    void set_register(BatchRegister* book) {
        book_ = book;
        if (book_) book_->share_rehearsal(ledger_.rehearsed());
    }

    const std::string& board() const { return board_; }

    enum class Start { Go, CountReached, Failed };
    // The board's next pager.  Go: `ed`'s image and capcode boxes hold its capcodes, `notes`
    // the runs of capcodes the register passed over.  Failed: `error` says why (nothing is
    // counted or held).
    Start begin(editor::Editor& ed, std::vector<std::string>& notes, Status& error);
    // begin() said Go, but the pager is not written after all: counted back, its reservations
    // released; the board's next pager asks for the same capcodes again, so none is passed
    // over.
    void abandon();
    // The pager has ended (`record`: capcodes and outcome filled in).  The register's record,
    // then the gang's advance and the log line, numbered, naming the board.  The first error
    // of either is returned: the board stops.
    Status end(const PagerFacts& facts, BatchRecord& record, const RecordContext& context);

    // The last pager failed: the next is its retry, with the same capcodes.
    bool retry() const { return retry_; }
    int verified() const { return verified_; }
    int failed() const { return failed_; }

private:
    GangLedger& ledger_;
    std::string board_;
    BatchRegister* book_ = nullptr;
    bool retry_ = false;
    int verified_ = 0;
    int failed_ = 0;
};

}  // namespace qrv47::station
