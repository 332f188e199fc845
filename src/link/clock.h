#pragma once
// The clock seam of the programmer links: a wrapping millisecond clock for waits and
// time-outs, a high-resolution counter for the 25 us bus delay, and a plain sleep.
// The real backend reads CLOCK_MONOTONIC; tests use sim::SimClock.

#include <cstdint>

namespace qrv47 {

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary origin, wrapping modulo 2^32 like a 32-bit tick count.
    // Elapsed time is always computed as an unsigned difference of two readings.
    virtual std::uint32_t millis() = 0;

    // Frequency of the high-resolution counter in counts per second; 0 when there is none.
    virtual std::uint64_t counter_frequency() = 0;
    // Current value of the high-resolution counter.
    virtual std::uint64_t counter() = 0;

    // Plain sleep: no events are processed.
    virtual void sleep_ms(std::uint32_t ms) = 0;
};

}  // namespace qrv47
