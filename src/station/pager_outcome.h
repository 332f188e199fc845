#pragma once
// What became of one pager a write programmed, from what the operator was shown meanwhile:
// the outcome and message columns of the production log.

#include <string>
#include <vector>

namespace qrv47::station {

struct ShownText {
    std::string text;
    bool question = false;
    bool answer = false;  // questions: Yes
};

struct PagerOutcome {
    std::string outcome;  // ok, declined, write-error, verify-error
    std::string message;  // everything shown, "; " between, questions with their answer
};

// `last_status`: the programming dialog's status line when the write ended; `mismatch`: the
// first differing byte a verify found, described, or empty.
PagerOutcome classify_pager(bool operation_failed, const std::vector<ShownText>& shown,
                            const std::string& last_status, const std::string& mismatch = {});

}  // namespace qrv47::station
