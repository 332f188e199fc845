#include "station/pager_outcome.h"

#include "programming/operations.h"

namespace qrv47::station {

PagerOutcome classify_pager(bool operation_failed, const std::vector<ShownText>& shown,
                            const std::string& last_status, bool write_began,
                            const std::string& mismatch) {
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
    if (!operation_failed)
        r.outcome = "ok";
    else if (declined)
        r.outcome = "declined";
    else if (!write_began)
        r.outcome = "not-written";
    // The verify sets its status line before it touches the link: whatever failed after that
    // failed in the verify.
    else if (last_status == kVerifyingNow)
        r.outcome = "verify-error";
    else
        r.outcome = "write-error";
    return r;
}

}  // namespace qrv47::station
