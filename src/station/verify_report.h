#pragma once
// After "Verify Error!": every differing byte of the pager, named by the field it belongs to,
// so a technician sees at once whether one setting or the whole memory is wrong.  One rule
// for qrv47ctl's lines and the window's box.

#include <cstddef>
#include <string>
#include <vector>

#include "image/pager_image.h"
#include "programming/operations.h"

namespace qrv47::station {

// How many differing bytes qrv47ctl lists before the rest is only counted.
constexpr std::size_t kMismatchListLimit = 16;

// "0x0E9 (contrast): expected 04, pager 05" for each differing byte, up to `limit`, then
// "... and 12 more differing bytes".
std::vector<std::string> mismatch_lines(const PagerImage& expected, const PagerImage& pager,
                                        std::size_t limit = kMismatchListLimit);

// "First difference at 0x0E9 (contrast): expected 04, pager 05".
std::string mismatch_text(const VerifyMismatch& mismatch);

// What the last verify found wrong.  The verify stops at the first difference, so the whole
// pager is read again to show how far the differences go; when it cannot be read, the first
// difference alone.  Empty when the last verify found none.
struct VerifyFailure {
    std::vector<std::string> lines;
    std::size_t differing = 0;  // bytes in all; 0 when only the first is known
};
VerifyFailure describe_verify_failure(ProgrammingOperations& operations,
                                      std::size_t limit = kMismatchListLimit);

// The failure as one text: "3 differing bytes:" and the lines, one a line.
std::string verify_failure_text(const VerifyFailure& failure);

}  // namespace qrv47::station
