/*
 * Turns the last failed verify into readable text. describe_verify_failure rereads the whole
 * pager, counts the differing bytes and lets mismatch_lines write one line per difference up to a
 * limit. If the pager cannot be read, it falls back to mismatch_text for the single mismatch the
 * operations recorded. verify_failure_text then joins the lines under a count heading. Each line
 * names the fields that the differing bits fall in.
 */
#include "station/verify_report.h"

#include <algorithm>
#include <cstdio>

#include "station/field_coverage.h"

namespace qrv47::station {

// Walks every address of `expected` against the same address of `pager`. Once `limit` lines exist,
// later differences are only counted in `more`. For example, 20 differences with limit 16 give 16
// lines plus "... and 4 more differing bytes".
std::vector<std::string> mismatch_lines(const PagerImage& expected, const PagerImage& pager,
                                        std::size_t limit) {
    std::vector<std::string> lines;
    std::size_t more = 0;
    for (std::size_t a = 0; a < expected.size(); ++a) {
        if (expected[a] == pager[a]) continue;
        if (lines.size() == limit) {
            ++more;
            continue;
        }
        // The XOR keeps only the bits that differ, so field_names_at names just the fields they
        // touch: expected 04 against pager 05 gives 01.
        const auto bits = static_cast<std::uint8_t>(expected[a] ^ pager[a]);
        char head[16];
        // %03X pads to three hex digits, so address 233 prints as "0x0E9".
        std::snprintf(head, sizeof head, "0x%03X", static_cast<unsigned>(a));
        char bytes[40];
        std::snprintf(bytes, sizeof bytes, ": expected %02X, pager %02X", expected[a], pager[a]);
        lines.push_back(std::string(head) + " (" + field_names_at(static_cast<int>(a), bits) + ")" +
                        bytes);
    }
    // The plural follows the count: one left over gives "... and 1 more differing byte".
    if (more > 0)
        lines.push_back("... and " + std::to_string(more) + " more differing byte" +
                        (more == 1 ? "" : "s"));
    return lines;
}

// Same layout as a mismatch_lines line, but the closing parenthesis travels in the bytes text.
std::string mismatch_text(const VerifyMismatch& m) {
    const auto bits = static_cast<std::uint8_t>(m.expected ^ m.actual);
    char address[16];
    std::snprintf(address, sizeof address, "0x%03X", static_cast<unsigned>(m.address));
    char bytes[40];
    std::snprintf(bytes, sizeof bytes, "): expected %02X, pager %02X", m.expected, m.actual);
    return "First difference at " + std::string(address) + " (" + field_names_at(m.address, bits) +
           bytes;
}

VerifyFailure describe_verify_failure(ProgrammingOperations& operations, std::size_t limit) {
    VerifyFailure failure;
    const auto& mismatch = operations.last_mismatch();
    // With no recorded mismatch, the result stays empty: no lines and a count of 0.
    if (!mismatch) return failure;
    PagerImage pager{};
    // Reads addresses 0 to kImageSize - 1, the whole image, so the count covers every byte and not
    // just the first difference.
    if (operations.read_raw(pager, 0, static_cast<int>(kImageSize) - 1)) {
        const PagerImage& expected = operations.last_verified();
        // The mutable counter in the lambda advances once per expected byte, pairing each one with
        // the pager byte at the same index.
        failure.differing = static_cast<std::size_t>(std::count_if(
            expected.begin(), expected.end(),
            [&, a = std::size_t{0}](std::uint8_t b) mutable { return b != pager[a++]; }));
        failure.lines = mismatch_lines(expected, pager, limit);
    }
    // An empty line list means only the recorded first difference is known, so the count is zeroed
    // to leave out the heading.
    if (failure.lines.empty()) {
        failure.differing = 0;
        failure.lines.push_back(mismatch_text(*mismatch));
    }
    return failure;
}

// The heading appears only when the count is known, for example "3 differing bytes:". The trailing
// newline of the last line is dropped, and an empty failure gives an empty string.
std::string verify_failure_text(const VerifyFailure& failure) {
    std::string text;
    if (failure.differing > 0)
        text = std::to_string(failure.differing) + " differing byte" +
               (failure.differing == 1 ? "" : "s") + ":\n";
    for (const std::string& line : failure.lines) text += line + "\n";
    if (!text.empty()) text.pop_back();
    return text;
}

}  // namespace qrv47::station
