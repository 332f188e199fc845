#include "link/bus_delay.h"

#include <limits>

#include "link/timing.h"

namespace qrv47 {

namespace {
// The fallback loop and the calibration read the millisecond clock once every this many
// iterations, so both do the same work per iteration and the calibrated count holds.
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
    // volatile keeps the compiler from shortening the loop the calibration measured.
    volatile std::int32_t counter = 0;
    while (counter <= loops_per_25us_) {
        counter = counter + 1;
        if (counter % kClockReadInterval == 0) (void)clock_.millis();
    }
}

void BusDelay::calibrate() {
    volatile std::int32_t counter = 0;
    const std::uint32_t t0 = clock_.millis();
    std::uint32_t elapsed = 0;
    while (elapsed <= kCalibrationMs) {
        // A millisecond clock that never moves must not run the counter into overflow; the
        // longest loop we can count is then the best estimate there is.
        if (counter == std::numeric_limits<std::int32_t>::max()) break;
        counter = counter + 1;
        if (counter % kClockReadInterval == 0) elapsed = elapsed_ms(t0, clock_.millis());
    }
    // The loop ran for 25 ms, so a thousandth of its count is the count for 25 us.
    loops_per_25us_ = counter / kClockReadInterval;
}

}  // namespace qrv47
