#pragma once
// One pager must never take one address twice, and a batch must never hand one individual
// capcode to two pagers.  The rules both front ends apply before writing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "image/pager_image.h"

namespace qrv47 {

// Two capcode slots (0-5) that would carry the same value.
struct CapcodeClash {
    int slot = 0;
    int other = 0;
    std::uint32_t value = 0;
    // The other slot gave the value to an earlier pager of the batch (not to this one).
    bool earlier_pager = false;
};

// The first two enabled slots with the same value, if any.
std::optional<CapcodeClash> duplicate_enabled_capcodes(const PagerImage& image);
// "Capcode 1 and capcode 2 are both 0001234" - what the warning and the question say.
std::string duplicate_capcode_text(const CapcodeClash& clash);
// The window's question before a write of such an image.
std::string duplicate_capcode_question(const CapcodeClash& clash);

// The capcodes a batch increases (capcode 1 and/or 2), remembered from the batch's first pager,
// so that an increased capcode that reaches a value another slot already carries - in the
// same pager, or handed to an earlier pager of the batch by the other increased slot - stops
// the batch before that pager.  Capcodes that are not increased (group capcodes shared by
// many pagers) only count within one pager.
class BatchCapcodes {
public:
    void start(const PagerImage& image, bool increase1, bool increase2);
    // What the next pager, with the image's capcodes, would clash with.
    std::optional<CapcodeClash> clash(const PagerImage& image) const;

private:
    std::array<bool, 2> increased_{};
    std::array<std::uint32_t, 2> first_{};
};

// Why the batch stops, naming both capcodes.
std::string batch_clash_message(const CapcodeClash& clash);

}  // namespace qrv47
