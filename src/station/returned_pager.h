#pragma once
// A pager that comes back to the bench (a repair, a unit handed in, one seated twice by
// mistake): before its write, the capcodes it holds now, read from it, are looked up in the
// register, and the operator is asked before anything is written over a pager the register
// knows.  qrv47ctl and the window ask the same question through their operator.

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "image/pager_image.h"
#include "register/register.h"

namespace qrv47::station {

// The question before writing over `pager` (its capcode slots as read from it), or empty when
// the register knows none of its enabled capcodes as a verified pager's or in doubt.  `known`:
// capcodes the operator already agreed to write into this pager; they are not asked again.
// One register query.
Status returned_pager_question(reg::Register& reg, const PagerImage& pager,
                               const std::vector<std::uint32_t>& known, std::string& question);

// What the register knows of `pager`'s enabled capcodes (those in `known` aside): the
// question's arguments; none when nothing is to be asked.
Status returned_pager_uses(reg::Register& reg, const PagerImage& pager,
                           const std::vector<std::uint32_t>& known,
                           std::vector<reg::CapcodeUse>& uses);

// The question's text for what uses_of() found (empty for none).
std::string returned_pager_text(const std::vector<reg::CapcodeUse>& uses);

}  // namespace qrv47::station
