#pragma once
// What became of one pager a write programmed: the outcome and message columns of the
// production log.  The outcome comes from what the transfer knows of itself (how far it got);
// the message is everything the operator was shown, for people only.

#include <string>
#include <vector>

#include "programming/operations.h"

namespace qrv47::station {

struct ShownText {
    std::string text;
    bool question = false;
    bool answer = false;  // questions: Yes
};

// How a written pager ended.
enum class PagerEnd { Verified, Declined, NotWritten, WriteError, VerifyError, Interrupted };
// `declined`: a check of the front end's own (the returned pager) was answered No.
PagerEnd pager_end(bool operation_failed, const TransferFacts& facts, bool declined);
// The log's and the register's word for it: ok, declined, not-written, write-error ...
const char* end_word(PagerEnd end);

struct PagerOutcome {
    PagerEnd end = PagerEnd::NotWritten;
    std::string outcome;  // end_word(end)
    std::string message;  // everything shown, "; " between, questions with their answer
};

// `facts`: how far the write got (ProgrammingOperations::last_facts); `declined`: a check of
// the front end's own (the returned pager) was answered No; `mismatch`: the first differing
// byte a verify found, described, or empty.
PagerOutcome classify_pager(bool operation_failed, const TransferFacts& facts,
                            const std::vector<ShownText>& shown, bool declined = false,
                            const std::string& mismatch = {});

}  // namespace qrv47::station
