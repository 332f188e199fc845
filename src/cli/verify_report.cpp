/*
 * Compares two pager images byte by byte and turns each difference into one line. Each line gives
 * the byte's address, the fields whose bits changed and both values. At most `limit` lines are
 * listed, and the rest are only counted.
 */
#include "cli/verify_report.h"

#include <cstdio>

#include "cli/field_coverage.h"

namespace qrv47::cli {

std::vector<std::string> mismatch_lines(const PagerImage& expected, const PagerImage& pager,
                                        std::size_t limit) {
    std::vector<std::string> lines;
    std::size_t more = 0;
    // Indexes come only from `expected`, so `pager` must be at least as long.
    for (std::size_t a = 0; a < expected.size(); ++a) {
        if (expected[a] == pager[a]) continue;
        if (lines.size() == limit) {
            ++more;
            continue;
        }
        // XOR keeps only the differing bits, e.g. 04 ^ 05 = 01, so field_names_at names just those
        // fields.
        const auto bits = static_cast<std::uint8_t>(expected[a] ^ pager[a]);
        char head[16];
        std::snprintf(head, sizeof head, "0x%03X", static_cast<unsigned>(a));
        char bytes[40];
        std::snprintf(bytes, sizeof bytes, ": expected %02X, pager %02X", expected[a], pager[a]);
        lines.push_back(std::string(head) + " (" + field_names_at(static_cast<int>(a), bits) + ")" +
                        bytes);
    }
    if (more > 0)
        lines.push_back("... and " + std::to_string(more) + " more differing byte" +
                        (more == 1 ? "" : "s"));
    return lines;
}

}  // namespace qrv47::cli
