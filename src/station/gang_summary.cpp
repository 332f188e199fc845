/*
 * Turns each board's run into one line of words and adds up the gang's verified and failed pagers
 * into a totals line. summarize_gang() walks the runs in order, counting a board that did not end
 * well as a failed board and, when it has no failed pager, as one failure more.
 */
#include "station/gang_summary.h"

namespace qrv47::station {

namespace {

std::string board_line(const BoardRun& r) {
    const std::string counted =
        std::to_string(r.verified) + " verified, " + std::to_string(r.failed) + " failed";
    if (r.ended_well) return r.board + ": " + counted;
    const std::string why = r.reason.empty() ? "" : ": " + r.reason;
    // A board with no counted pager is "never started": ended_well false, 0 and 0, reason "no
    // answer" gives "BOARD: never started: no answer".
    if (!r.started || r.verified + r.failed == 0) return r.board + ": never started" + why;
    return r.board + ": stopped after " + counted + why;
}

}  // namespace

GangSummary summarize_gang(const std::vector<BoardRun>& runs) {
    GangSummary s;
    for (const BoardRun& r : runs) {
        s.verified += r.verified;
        s.failed += r.failed;
        if (!r.ended_well) {
            ++s.boards_failed;
            // A board that stopped without a failed pager is still a failure of the run.
            if (r.failed == 0) ++s.failed;
        }
        s.lines.push_back(board_line(r));
    }
    s.totals =
        std::to_string(s.verified) + " pager(s) verified, " + std::to_string(s.failed) + " failed";
    // One unfinished board gives "(1 board did not finish)"; two give "boards".
    if (s.boards_failed)
        s.totals += " (" + std::to_string(s.boards_failed) + " board" +
                    (s.boards_failed == 1 ? "" : "s") + " did not finish)";
    return s;
}

}  // namespace qrv47::station
