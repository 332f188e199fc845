#include "link/bus_delay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "sim/sim_clock.h"

namespace qrv47 {
namespace {

// A clock whose counter moves exactly one count per reading, so a delay's length in counts
// is the number of readings it took.
class SteppingCounter : public Clock {
public:
    SteppingCounter(std::uint64_t frequency, std::uint64_t start)
        : frequency_(frequency), next_(start) {}
    std::uint32_t millis() override {
        ++millis_reads;
        return 0;
    }
    std::uint64_t counter_frequency() override { return frequency_; }
    std::uint64_t counter() override {
        ++counter_reads;
        return next_++;
    }
    void sleep_ms(std::uint32_t) override {}

    int counter_reads = 0;
    int millis_reads = 0;

private:
    std::uint64_t frequency_;
    std::uint64_t next_;
};

struct CounterCase {
    std::uint64_t frequency;
    std::uint64_t start;
    int counts;  // the first difference that is more than 25 us
};

class Delay25usOnCounter : public ::testing::TestWithParam<CounterCase> {};

TEST_P(Delay25usOnCounter, EndsAtFirstReadingPast25us) {
    const CounterCase c = GetParam();
    SteppingCounter clock(c.frequency, c.start);
    BusDelay delay(clock);
    delay.Delay25us();
    // The start reading plus one reading per count up to the first one past 25 us.
    EXPECT_EQ(clock.counter_reads, 1 + c.counts);
    EXPECT_EQ(clock.millis_reads, 0);
    EXPECT_EQ(delay.delays(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Frequencies, Delay25usOnCounter,
    ::testing::Values(CounterCase{3'579'545, 1000, 90},  // 89.5 counts is 25 us
                      CounterCase{10'000'000, 0, 251},   // exactly 25 us is not past it
                      CounterCase{1'000'000'000, 0, 25'001},
                      CounterCase{3'579'545, UINT64_MAX - 10, 90}),  // counter wraps mid-wait
    [](const ::testing::TestParamInfo<CounterCase>& info) {
        return std::to_string(info.param.frequency) + "Hz_" + std::to_string(info.index);
    });

TEST(Delay25usFallback, CountsTheCalibratedLoopReadingTheClockEveryThousand) {
    sim::SimClock clock(0);  // no high-resolution counter
    clock.millis_step_ns = 10'000;
    BusDelay delay(clock);

    const std::uint64_t before = clock.millis_reads;
    delay.Delay25us();
    EXPECT_EQ(clock.millis_reads, before) << "25 loops before calibration never reach 1000";

    delay.calibrate();
    const std::int32_t loops = delay.loops_per_25us();
    ASSERT_GT(loops, 1000);
    const std::uint64_t calibrated = clock.millis_reads;
    delay.Delay25us();
    // counter runs 1 .. loops + 1 and reads the clock at each multiple of 1000.
    EXPECT_EQ(clock.millis_reads - calibrated, static_cast<std::uint64_t>((loops + 1) / 1000));
}

// A millisecond clock that moves a fixed step per reading stands for a loop whose 1000
// iterations take that step.  The delay must then last what the calibration measured for
// 25 us: 26 us, since the calibration stops at the first reading past 25 ms.
TEST(Delay25usFallback, LastsWhatTheCalibrationMeasuredOnTheSameClock) {
    for (const std::uint64_t step_ns : {1'000u, 2'000u}) {
        sim::SimClock clock(0);
        clock.millis_step_ns = step_ns;
        BusDelay delay(clock);
        delay.calibrate();
        const std::uint64_t start = clock.now_ns();
        delay.Delay25us();
        const std::uint64_t took = clock.now_ns() - start;
        EXPECT_GE(took, 25'000u) << step_ns;
        EXPECT_LE(took, 26'000u) << step_ns;
    }
}

struct CalibrationCase {
    std::uint64_t millis_step_ns;  // how far the millisecond clock moves per reading
    std::uint32_t origin;
    std::int32_t loops;
};

class Calibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(Calibration, DividesTheCountOfTwentyFiveMillisecondsByAThousand) {
    const CalibrationCase c = GetParam();
    sim::SimClock clock(0);
    clock.millis_step_ns = c.millis_step_ns;
    clock.set_millis_origin(c.origin);
    BusDelay delay(clock);
    EXPECT_EQ(delay.loops_per_25us(), BusDelay::kUncalibratedLoops);

    delay.calibrate();
    // One clock reading per 1000 iterations: the loop stops at the first reading more than
    // 25 ms after the start, and a thousandth of its count remains.
    EXPECT_EQ(delay.loops_per_25us(), c.loops);
}

INSTANTIATE_TEST_SUITE_P(Clocks, Calibration,
                         ::testing::Values(CalibrationCase{1'000'000, 0, 26},
                                           CalibrationCase{100'000, 0, 259},
                                           CalibrationCase{1'000'000, 0xFFFF'FFF0u, 26}),
                         [](const ::testing::TestParamInfo<CalibrationCase>& info) {
                             return "step" + std::to_string(info.param.millis_step_ns) + "ns_" +
                                    std::to_string(info.index);
                         });

}  // namespace
}  // namespace qrv47
