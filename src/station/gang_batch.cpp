/*
 * GangLedger keeps, behind one mutex, what the boards of a gang share: the table's capcode
 * advance, the pager count, the production log and the event listener. A board calls claim_pager()
 * before a pager, then take() to have its increased capcodes raised to the advance and handed out,
 * started(), and finally pager_ended(); give_back() undoes a claim for a pager never written. Each
 * method holds the mutex for its whole body, so take()'s callback, keep_advance_ and the listener
 * all run while it is held, one board at a time.
 */
#include "station/gang_batch.h"

#include <algorithm>

#include "image/capcode.h"

namespace qrv47::station {

GangLedger::GangLedger(const PagerImage& table, std::array<bool, 2> increased,
                       std::optional<int> count, KeepAdvance keep_advance)
    : advance_(table),
      increased_(increased),
      count_(count),
      keep_advance_(std::move(keep_advance)) {}

bool GangLedger::claim_pager() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once the count is reached the claim fails without counting anything; with no count every
    // claim succeeds.
    if (count_ && claimed_ >= *count_) return false;
    ++claimed_;
    return true;
}

void GangLedger::give_back() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (claimed_ > 0) --claimed_;
}

Status GangLedger::take(PagerImage& image, bool retry,
                        const std::function<Status(PagerImage&)>& take) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int slot = 0; slot < 2; ++slot) {
        // A retry keeps the failed pager's capcodes, and a slot that does not increase is left as
        // the image has it.
        if (!increased_[slot] || retry) continue;
        // Where the gang goes on; a board's own table value only when it is further on.
        const std::uint32_t next = read_capcode_value(advance_, slot);
        // With the advance at 1005, a board's image at 1002 is raised to 1005, while one at 1010
        // keeps 1010.
        if (read_capcode_value(image, slot) < next) store_capcode(image, slot, next);
    }
    Status s = take(image);
    if (!s) return s;
    for (int slot = 0; slot < 2; ++slot) {
        if (!increased_[slot]) continue;
        const std::uint32_t c = read_capcode_value(image, slot);
        // Never backwards: a retried capcode below the advance leaves it where it is.
        if (c < kMaxCapcode && c + 1 > read_capcode_value(advance_, slot))
            store_capcode(advance_, slot, c + 1);
    }
    return s;
}

void GangLedger::started(const std::string& board, const std::string& c1, const std::string& c2) {
    std::lock_guard<std::mutex> lock(mutex_);
    GangEvent e;
    e.kind = GangEvent::Kind::Started;
    e.board = board;
    e.pager = ++started_;
    e.capcode1 = c1;
    e.capcode2 = c2;
    tell(e);
}

Status GangLedger::pager_ended(BatchRecord& record, const LogContext& board,
                               const PagerImage& image, int row) {
    (void)image;
    std::lock_guard<std::mutex> lock(mutex_);
    Status first;
    // The advance first, as a single board keeps it: the register already holds the pager.
    if (record.outcome == "ok" && keep_advance_)
        if (Status s = keep_advance_(advance_); !s) first = s;
    if (log_.is_open()) {
        log_.set_context(board);
        if (Status s = log_.append(record); !s && first) first = s;
    } else {
        // Without a log, pagers are numbered here in the order they end.
        record.pager = ++ended_;
    }
    GangEvent e;
    e.kind = GangEvent::Kind::Ended;
    e.board = board.port;
    e.pager = record.pager;
    e.capcode1 = record.capcode1;
    e.capcode2 = record.capcode2;
    e.row = row;
    e.outcome = record.outcome;
    e.message = record.message;
    e.backup = record.backup;
    tell(e);
    return first;
}

void GangLedger::tell(const GangEvent& e) {
    if (listener_) listener_(e);
}

}  // namespace qrv47::station
