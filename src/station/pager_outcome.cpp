#include "station/pager_outcome.h"

#include "programming/operations.h"
#include "station/batch_log.h"

namespace qrv47::station {

PagerOutcome classify_pager(bool operation_failed, const std::vector<ShownText>& shown,
                            const std::string& last_status, const std::string& mismatch) {
    PagerOutcome r;
    bool declined = false;
    for (const ShownText& s : shown) {
        if (!r.message.empty()) r.message += "; ";
        r.message += s.text;
        if (s.question) {
            r.message += s.answer ? " Yes" : " No";
            declined = declined || !s.answer;
        }
    }
    if (!mismatch.empty()) r.message += "; " + mismatch;
    // The verify sets its status line before it touches the link: whatever failed after that
    // failed in the verify.
    r.outcome = pager_outcome(operation_failed, declined, last_status == kVerifyingNow);
    return r;
}

}  // namespace qrv47::station
