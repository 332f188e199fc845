#pragma once
// Several programmer boards on one station: one batch per board, each in a thread of its
// own, sharing what must stay one - the table's capcode advance, the production log, the
// count of pagers - through a GangLedger.  Each board keeps its own editor image, link
// session and register connection; the register's reserve keeps two boards from ever
// taking one capcode, and the ledger only makes the boards start each pager where the
// highest capcode handed out leaves off, so they do not pass over each other's.
//
// A front end (qrv47ctl batch with several --port, the window's gang dialog) watches the
// boards through the events: one when a board's pager starts, one when it ends, with the
// board's name.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "common/status.h"
#include "image/pager_image.h"
#include "station/batch_log.h"
#include "station/register_batch.h"

namespace qrv47::station {

// The parallel port's adapter is one board on one bus: several boards need the USB link.
inline constexpr const char* kGangNeedsUsb =
    "the lpt link programs with one board: give one --port (several boards need the usb link)";

struct GangEvent {
    enum class Kind { Started, Ended };
    Kind kind = Kind::Started;
    std::string board;  // the port the board is on
    int pager = 0;      // the log's number (ended) or the run's (started)
    std::string capcode1, capcode2;
    int row = 0;          // ended: a list job's row the pager was made from; 0 for none
    std::string outcome;  // ended: ok, write-error, interrupted ...
    std::string message;
    std::string backup;
};

class GangLedger {
public:
    // `count`: pagers in all across the boards; nullopt for no limit.  `keep_advance`: saves
    // the table's advance (slots 0 and 1 of the image given); empty for a rehearsal.
    using KeepAdvance = std::function<Status(const PagerImage& advance)>;
    GangLedger(const PagerImage& table, std::array<bool, 2> increased, std::optional<int> count,
               KeepAdvance keep_advance);

    // The log every board writes to; not open for none.  Opened before the boards start.
    ProductionLog& log() { return log_; }
    void on_event(std::function<void(const GangEvent&)> listener) {
        listener_ = std::move(listener);
    }

    // A board may start another pager: false once the count is reached (the pager is counted
    // from here; give_back() when it is not programmed after all).
    bool claim_pager();
    void give_back();

    // Runs `take` with `image` set to where the gang goes on (the highest capcode handed out
    // + 1, per increased slot), one board at a time; what `take` left in the image is then
    // handed out.  `retry`: the board retries its failed pager, its image's capcodes stay.
    Status take(PagerImage& image, bool retry, const std::function<Status(PagerImage&)>& take);

    // One board's pager has ended: its log line (numbered, with the board as its port), and
    // for a verified pager the table's advance.  One writer at a time, in the order pagers end.
    // `row`: a list job's row the pager was made from (0: none), for what is said of it.
    Status pager_ended(BatchRecord& record, const LogContext& board, const PagerImage& image,
                       int row = 0);

    void started(const std::string& board, const std::string& c1, const std::string& c2);

    // A rehearsal's boards share what their pagers would have taken (a job's block is not
    // the ledger's advance: without it every board would show the block's first capcode).
    RehearsedCapcodes& rehearsed() { return rehearsed_; }

    // The table's advance: where the gang goes on (slots 0 and 1 of the image).
    PagerImage advance() {
        std::lock_guard<std::mutex> lock(mutex_);
        return advance_;
    }

private:
    void tell(const GangEvent& e);

    std::mutex mutex_;
    PagerImage advance_;
    std::array<bool, 2> increased_;
    std::array<std::optional<std::uint32_t>, 2> highest_{};
    std::optional<int> count_;
    int claimed_ = 0;
    int started_ = 0;
    int ended_ = 0;
    KeepAdvance keep_advance_;
    ProductionLog log_;
    RehearsedCapcodes rehearsed_;
    std::function<void(const GangEvent&)> listener_;
};

}  // namespace qrv47::station
