#pragma once
// The end of a gang's run in words: the totals, then every board by name with what became of
// it, so a board that never started (no answer on its port, its register out of reach) or
// stopped is never hidden behind "6 verified, 0 failed".  A board that did not end well
// counts as a failure even when no pager of it failed.

#include <string>
#include <vector>

namespace qrv47::station {

struct BoardRun {
    std::string board;  // the port as the operator named it
    int verified = 0;   // its pagers, verified and failed
    int failed = 0;
    bool ended_well = true;  // ran until the count, the list's end or an interrupt
    std::string reason;      // why it did not end well: the last problem it reported
    // Its link answered when the run began.  A board that did not still fails its first
    // pager on record and in the log, and is named as never started.
    bool started = true;
};

struct GangSummary {
    int verified = 0;
    int failed = 0;                  // failed pagers, plus each board that failed without one
    int boards_failed = 0;           // boards that never started or stopped
    std::string totals;              // "6 pager(s) verified, 1 failed (1 board did not finish)"
    std::vector<std::string> lines;  // one a board, in the boards' order
};

GangSummary summarize_gang(const std::vector<BoardRun>& runs);

}  // namespace qrv47::station
