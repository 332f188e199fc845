#pragma once
// After "Verify Error!": every differing byte of the pager, named by the field it belongs to,
// so a technician sees at once whether one setting or the whole memory is wrong.

#include <cstddef>
#include <string>
#include <vector>

#include "image/pager_image.h"

namespace qrv47::cli {

// How many differing bytes are listed before the rest is only counted.
constexpr std::size_t kMismatchListLimit = 16;

// "0x0E9 (contrast): expected 04, pager 05" for each differing byte, up to `limit`, then
// "... and 12 more differing bytes".
std::vector<std::string> mismatch_lines(const PagerImage& expected, const PagerImage& pager,
                                        std::size_t limit = kMismatchListLimit);

}  // namespace qrv47::cli
