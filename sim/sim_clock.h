#pragma once
// A simulated clock for tests: time stands still unless something advances it.
//
// Every reading of the counter advances time by `counter_step_ns` (so a busy wait on the
// counter terminates), every reading of the millisecond clock by `millis_step_ns`, and
// sleep_ms advances time by exactly the requested amount.  Observers can hook each advance,
// which is how the simulated pager finishes its write cycle "during" a sleep.

#include <cstdint>
#include <functional>

#include "link/clock.h"

namespace qrv47::sim {

class SimClock : public Clock {
public:
    // The counter runs at 10 MHz unless told otherwise (0 = no high-resolution counter).
    explicit SimClock(std::uint64_t counter_hz = 10'000'000) : counter_hz_(counter_hz) {}

    std::uint32_t millis() override {
        advance_ns(millis_step_ns);
        ++millis_reads;
        return static_cast<std::uint32_t>(origin_ms_ + now_ns_ / 1'000'000);
    }
    std::uint64_t counter_frequency() override { return counter_hz_; }
    std::uint64_t counter() override {
        advance_ns(counter_step_ns);
        if (counter_hz_ == 0) return 0;
        // Split at whole seconds so the product cannot overflow.
        const std::uint64_t s = now_ns_ / 1'000'000'000u, ns = now_ns_ % 1'000'000'000u;
        return s * counter_hz_ + ns * counter_hz_ / 1'000'000'000u;
    }
    void sleep_ms(std::uint32_t ms) override {
        ++sleeps;
        slept_ms += ms;
        advance_ns(std::uint64_t{ms} * 1'000'000);
    }

    void advance_ns(std::uint64_t ns) {
        now_ns_ += ns;
        if (on_advance) on_advance(now_ns_);
    }
    void advance_ms(std::uint64_t ms) { advance_ns(ms * 1'000'000); }
    std::uint64_t now_ns() const { return now_ns_; }
    double now_ms() const { return static_cast<double>(now_ns_) / 1e6; }
    // Start the millisecond clock at a chosen reading, e.g. just before its wrap-around.
    void set_millis_origin(std::uint32_t origin) { origin_ms_ = origin; }

    std::uint64_t counter_step_ns = 100;
    std::uint64_t millis_step_ns = 1000;
    std::uint64_t millis_reads = 0;
    std::uint64_t sleeps = 0;
    std::uint64_t slept_ms = 0;
    std::function<void(std::uint64_t now_ns)> on_advance;

private:
    std::uint64_t counter_hz_;
    std::uint64_t now_ns_ = 0;
    std::uint32_t origin_ms_ = 0;
};

}  // namespace qrv47::sim
