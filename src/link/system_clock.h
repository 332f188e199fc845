#pragma once
// The real clock: CLOCK_MONOTONIC for both the millisecond clock and the counter.

#include "link/clock.h"

namespace qrv47 {

class SystemClock : public Clock {
public:
    std::uint32_t millis() override;
    // The counter counts nanoseconds.
    std::uint64_t counter_frequency() override { return 1'000'000'000u; }
    std::uint64_t counter() override;
    void sleep_ms(std::uint32_t ms) override;
};

}  // namespace qrv47
