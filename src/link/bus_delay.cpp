#include "link/bus_delay.h"

#include <limits>

#include "link/timing.h"

namespace qrv47 {

namespace {
// The fallback loop reads the millisecond clock once every this many iterations.
constexpr std::int32_t kClockReadInterval = 1000;
constexpr std::uint32_t kCalibrationMs = 25;
constexpr double kDelayMicroseconds = 25.0;
}  // namespace

void BusDelay::Delay25us() {
    ++delays_;
    const std::uint64_t frequency = clock_.counter_frequency();
    if (frequency != 0) {
        counter_delay(frequency);
    } else {
        loop_delay();
    }
}

void BusDelay::counter_delay(std::uint64_t frequency) {
    const double f = static_cast<double>(frequency);
    const std::uint64_t c0 = clock_.counter();
    // Unsigned difference: a counter that wraps still measures forward.
    while (static_cast<double>(clock_.counter() - c0) * 1'000'000.0 / f <= kDelayMicroseconds) {
    }
}

void BusDelay::loop_delay() {
    // Start 0 and a deadline no 32-bit difference exceeds: the clock is read on the same
    // iterations as in the calibration, and the reading never ends the loop.
    (void)count_loop(clock_, loops_per_25us_, 0, std::numeric_limits<std::uint32_t>::max());
}

void BusDelay::calibrate() {
    // The limit keeps a millisecond clock that never moves from running the counter into
    // overflow; the longest loop we can count is then the best estimate there is.
    const std::int32_t limit = std::numeric_limits<std::int32_t>::max() - 1;
    const std::int32_t count = count_loop(clock_, limit, clock_.millis(), kCalibrationMs);
    // The loop ran for 25 ms, so a thousandth of its count is the count for 25 us.
    loops_per_25us_ = count / kClockReadInterval;
}

std::int32_t BusDelay::count_loop(Clock& clock, std::int32_t limit, std::uint32_t t0,
                                  std::uint32_t deadline_ms) {
    // The one loop both the calibration and the delay run, so each iteration costs the same
    // in both and the calibrated count lasts 25 us.  volatile keeps the compiler from
    // shortening it.
    volatile std::int32_t counter = 0;
    while (counter <= limit) {
        counter = counter + 1;
        if (counter % kClockReadInterval == 0 && elapsed_ms(t0, clock.millis()) > deadline_ms)
            break;
    }
    return counter;
}

}  // namespace qrv47
