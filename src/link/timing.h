#pragma once
// Waiting on the programmer links.
//
// WaitMs keeps the window alive: it polls the millisecond clock and lets pending events run
// between readings.  The 25 us bus delay and its calibrated fallback live in bus_delay.h.

#include <cstdint>

#include "common/operator.h"
#include "link/clock.h"

namespace qrv47 {

// Milliseconds from `since` to `now` on the wrapping 32-bit clock.
inline std::uint32_t elapsed_ms(std::uint32_t since, std::uint32_t now) { return now - since; }

// Returns once at least `ms` milliseconds have passed on `clock`, pumping events between
// readings.  A wait of 0 reads the clock once and pumps nothing.
void WaitMs(Clock& clock, Operator& op, std::uint32_t ms);

}  // namespace qrv47
