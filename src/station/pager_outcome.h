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
    std::string outcome;  // ok, declined, not-written, write-error, verify-error
    std::string message;  // everything shown, "; " between, questions with their answer
};

// `last_status`: the programming dialog's status line when the write ended; `write_began`:
// the write passed the checks on the pager and its first byte may have gone (a failure
// before that wrote nothing: "not-written"); `mismatch`: the first differing byte a verify
// found, described, or empty.
PagerOutcome classify_pager(bool operation_failed, const std::vector<ShownText>& shown,
                            const std::string& last_status, bool write_began,
                            const std::string& mismatch = {});

}  // namespace qrv47::station
