/*
 * Works out how a written pager ended from the operation's failure flag and how far the transfer
 * got. It then joins everything shown to the operator into one message, putting each answer after
 * its question.
 */
#include "station/pager_outcome.h"

namespace qrv47::station {

PagerEnd pager_end(bool operation_failed, const TransferFacts& facts, bool declined) {
    // A finished operation is Verified whatever the facts say.
    if (!operation_failed) return PagerEnd::Verified;
    // A No is checked before the write facts, so a declined pager never counts as a write error.
    if (declined || facts.declined) return PagerEnd::Declined;
    if (!facts.write_began) return PagerEnd::NotWritten;
    return facts.verify_began ? PagerEnd::VerifyError : PagerEnd::WriteError;
}

const char* end_word(PagerEnd end) {
    switch (end) {
        case PagerEnd::Verified:
            return "ok";
        case PagerEnd::Declined:
            return "declined";
        case PagerEnd::NotWritten:
            return "not-written";
        case PagerEnd::WriteError:
            return "write-error";
        case PagerEnd::VerifyError:
            return "verify-error";
        case PagerEnd::Interrupted:
            return "interrupted";
    }
    // Reached only with a value outside the enumerators.
    return "";
}

PagerOutcome classify_pager(bool operation_failed, const TransferFacts& facts,
                            const std::vector<ShownText>& shown, bool declined,
                            const std::string& mismatch) {
    PagerOutcome r;
    for (const ShownText& s : shown) {
        if (!r.message.empty()) r.message += "; ";
        r.message += s.text;
        if (s.question) r.message += s.answer ? " Yes" : " No";
    }
    // The verify's mismatch always follows a "; ", even when nothing was shown.
    if (!mismatch.empty()) r.message += "; " + mismatch;
    r.end = pager_end(operation_failed, facts, declined);
    r.outcome = end_word(r.end);
    return r;
}

}  // namespace qrv47::station
