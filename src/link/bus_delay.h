#pragma once
// The 25 us bus delay of the parallel-port link.
//
// The delay is a busy wait on the clock's high-resolution counter.  A machine without such a
// counter falls back on a counting loop whose length is measured once at start-up against the
// millisecond clock (calibrate()).  Neither form processes events: a bus transaction must not
// be interrupted half-way by window activity.

#include <cstdint>

#include "link/clock.h"

namespace qrv47 {

class BusDelay {
public:
    // The loop length assumed until calibrate() has run.
    static constexpr std::int32_t kUncalibratedLoops = 25;

    explicit BusDelay(Clock& clock) : clock_(clock) {}

    // Returns once more than 25 us have passed.
    void Delay25us();

    // Measures how many fallback-loop iterations take 25 us.  Runs for about 25 ms of the
    // millisecond clock; called once before the link is first used.
    void calibrate();

    std::int32_t loops_per_25us() const { return loops_per_25us_; }
    Clock& clock() { return clock_; }

    // How many delays have been made; the benchmark derives the timing floor from it.
    std::uint64_t delays() const { return delays_; }

private:
    void counter_delay(std::uint64_t frequency);
    void loop_delay();
    // Counts from 1 while the count is at most `limit`, reading the clock at every multiple
    // of 1000 and stopping once more than `deadline_ms` have passed since `t0`; returns the
    // count reached.
    static std::int32_t count_loop(Clock& clock, std::int32_t limit, std::uint32_t t0,
                                   std::uint32_t deadline_ms);

    Clock& clock_;
    std::int32_t loops_per_25us_ = kUncalibratedLoops;
    std::uint64_t delays_ = 0;
};

}  // namespace qrv47
