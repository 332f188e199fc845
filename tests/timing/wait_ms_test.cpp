#include <gtest/gtest.h>

#include <cstdint>

#include "link/timing.h"
#include "scripted_operator.h"
#include "sim/sim_clock.h"

namespace qrv47 {
namespace {

TEST(WaitMs, ZeroReadsTheClockOnceAndPumpsNothing) {
    sim::SimClock clock;
    testing::ScriptedOperator op;
    WaitMs(clock, op, 0);
    EXPECT_EQ(clock.millis_reads, 1u);
    EXPECT_EQ(op.pumps, 0);
}

TEST(WaitMs, PumpsEventsUntilTheTimeHasPassed) {
    sim::SimClock clock;
    clock.millis_step_ns = 100'000;
    testing::ScriptedOperator op;
    WaitMs(clock, op, 50);
    EXPECT_GE(clock.now_ms(), 50.0);
    EXPECT_LT(clock.now_ms(), 51.0);
    // One reading to start, then a pump after every reading that was still short.
    EXPECT_EQ(static_cast<std::uint64_t>(op.pumps), clock.millis_reads - 2);
}

TEST(WaitMs, EndsOnTimeAcrossTheClockWrap) {
    sim::SimClock clock;
    clock.millis_step_ns = 100'000;
    clock.set_millis_origin(0xFFFF'FFFFu - 20);  // wraps 20 ms into the wait
    testing::ScriptedOperator op;
    WaitMs(clock, op, 50);
    EXPECT_GE(clock.now_ms(), 50.0);
    EXPECT_LT(clock.now_ms(), 51.0);
}

}  // namespace
}  // namespace qrv47
