// Whole-image write and verify through the simulated adapter on the real clock, against the
// floor the bus waits impose; and the spread of the real 25 us bus delay.
//
// Usage: lpt_bench [runs [delay-samples]]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "common/operator.h"
#include "common/transfer_state.h"
#include "link/bus_delay.h"
#include "link/lpt/lpt_bus.h"
#include "link/system_clock.h"
#include "sim/lpt/sim_lpt_port.h"

namespace {

using qrv47::Icon;
using SteadyClock = std::chrono::steady_clock;

// Echoes every message and question to stderr, answers each question no and declines every file
// dialog, so the bus's prompts show during a run without ever stopping it.
class PrintingOperator : public qrv47::Operator {
  public:
    void message(const std::string& text, Icon) override {
        std::cerr << "message: " << text << '\n';
    }
    bool ask_yes_no(const std::string& text, Icon) override {
        std::cerr << "question: " << text << '\n';
        return false;
    }
    std::optional<std::string> choose_open_file(const qrv47::FileDialogRequest&) override {
        return std::nullopt;
    }
    std::optional<std::string> choose_save_file(const qrv47::FileDialogRequest&) override {
        return std::nullopt;
    }
};

// Wall seconds elapsed on the steady clock since `t0`, as a fraction.
double seconds_since(SteadyClock::time_point t0) {
    return std::chrono::duration<double>(SteadyClock::now() - t0).count();
}

// The system clock without its counter, to time the calibrated fallback loop.
class NoCounterClock : public qrv47::SystemClock {
  public:
    std::uint64_t counter_frequency() override { return 0; }
};

// A counter that leaps past 25 us at every reading: every delay ends at once, so a transfer
// on it costs only the bus logic and the simulated adapter.
class LeapingClock : public qrv47::SystemClock {
  public:
    // Each reading adds 1,000,000 and returns the new value: the first reading is 1,000,000, the
    // next 2,000,000, and so on.
    std::uint64_t counter() override { return now_ += 1'000'000; }

  private:
    std::uint64_t now_ = 0;
};

// Context switches the kernel forced on this process; write_and_verify takes the difference across
// a transfer to show how often the scheduler cut into it.
long involuntary_switches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nivcsw;
}

// Nanoseconds per bus delay spent outside the delays themselves.
double bus_overhead_ns(const qrv47::PagerImage& image, qrv47::Operator& op) {
    // Five whole-image verifies on the leaping clock, their wall time divided by the delays they
    // counted: for example, 0.5 s over 1,000,000 delays gives 500 ns per delay. Returns -1 if the
    // adapter is not found or the port does not open.
    LeapingClock clock;
    qrv47::sim::SimLptPort port(clock);
    port.record_accesses = false;
    port.seat_pager(qrv47::sim::PagerMemory::factory(image));
    qrv47::BusDelay delay(clock);
    qrv47::TransferState state;
    qrv47::LptBus bus(port, delay, op, state);
    if (!bus.LptProbe() || !bus.open_port()) return -1;
    const std::uint64_t before = delay.delays();
    const auto t0 = SteadyClock::now();
    for (int i = 0; i < 5; ++i)
        (void)bus.verify_sequential(0, image.data(), static_cast<int>(image.size()));
    return seconds_since(t0) * 1e9 / static_cast<double>(delay.delays() - before);
}

struct Spread {
    double median_us;
    double p99_us;
    double max_us;
};

Spread measure_delays(qrv47::BusDelay& delay, int samples) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const auto t0 = SteadyClock::now();
        delay.Delay25us();
        us.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    // Picks the sorted sample at index floor(q × count), kept below the count: with 20,000 samples
    // the median is entry 10,000 and p99 entry 19,800. main asks for at least 100 samples, so the
    // vector is never empty.
    const auto at = [&us](double q) {
        return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))];
    };
    return {at(0.5), at(0.99), us.back()};
}

// A fixed pattern that changes from byte to byte and from one 256-byte block to the next: byte 0
// is 3, byte 1 is 10, byte 256 is (1792 + 31 + 3) mod 256 = 34.
qrv47::PagerImage test_image() {
    qrv47::PagerImage image{};
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 31 + 3);
    return image;
}

// Seconds and delay counts are kept per phase, while the switch count spans both phases; `ok`
// stays false unless every verify check passes.
struct TransferRun {
    bool ok = false;
    double write_s = 0;
    double verify_s = 0;
    std::uint64_t write_delays = 0;
    std::uint64_t verify_delays = 0;
    long switches = 0;
};

// Pages in the image by integer division; the floor counts one 10 ms write cycle for each.
constexpr int kPage = qrv47::LptBus::kPageSize;
constexpr int kPages = static_cast<int>(qrv47::kImageSize) / kPage;

// Writes the image page by page into an erased pager, waiting out each page's write cycle,
// then verifies it in one sequential read: what the programming dialog does.
TransferRun write_and_verify(const qrv47::PagerImage& image, qrv47::Operator& op) {
    qrv47::SystemClock clock;
    qrv47::sim::SimLptPort port(clock);
    port.record_accesses = false;
    qrv47::sim::TwoWireEeprom& pager = port.seat_pager(qrv47::sim::PagerMemory::erased());
    qrv47::BusDelay delay(clock);
    qrv47::TransferState state;
    qrv47::LptBus bus(port, delay, op, state);
    TransferRun run;
    if (!bus.LptProbe() || !bus.open_port()) return run;

    // Counters are read after probe and open, so the delays those steps spend are left out of both
    // phases.
    const std::uint64_t delays_before = delay.delays();
    const long switches_before = involuntary_switches();
    const auto t0 = SteadyClock::now();
    for (int a = 0; a < static_cast<int>(image.size()); a += kPage) {
        // Before each page but the first, this waits out the previous page's write cycle; the
        // first page has no cycle to wait for.
        if (a != 0) bus.finish_page_write();
        if (bus.write_page(a, &image[a], kPage) != qrv47::PageWriteResult::kWritten) {
            std::cerr << "write failed at page " << a << '\n';
            return run;
        }
    }
    bus.finish_page_write();  // the last page's write cycle, before reading back
    run.write_s = seconds_since(t0);
    run.write_delays = delay.delays() - delays_before;

    const auto t1 = SteadyClock::now();
    const qrv47::VerifyResult verified =
        bus.verify_sequential(0, image.data(), static_cast<int>(image.size()));
    run.verify_s = seconds_since(t1);
    // The verify's delays are the total since the start less the write's share.
    run.verify_delays = delay.delays() - delays_before - run.write_delays;
    run.switches = involuntary_switches() - switches_before;
    bus.close_port();

    // Three checks must all agree: the bus's own verify, the simulated EEPROM's contents compared
    // directly, and no access the pager refused as busy.
    run.ok = verified.outcome == qrv47::VerifyResult::Outcome::kMatch &&
             pager.memory().image() == image && pager.log.busy_refusals == 0;
    if (!run.ok) std::cerr << "verify failed at " << verified.address << '\n';
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    // A missing or non-numeric argument gives 0 from atoi, which is raised to the minimum: 1 run
    // and 100 samples.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int samples = argc > 2 ? std::max(100, std::atoi(argv[2])) : 20000;
    PrintingOperator op;
    const qrv47::PagerImage image = test_image();

    std::printf("whole image written and verified through the simulated adapter, real clock\n");
    std::printf("floor = delays x 25 us + %d page cycles x 10 ms; target ratio <= 1.10\n", kPages);
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        const TransferRun run = write_and_verify(image, op);
        if (!run.ok) return 1;
        // Delays at 25 us each plus one 10 ms cycle per page: for example, 40,000 delays over 64
        // pages give 1.0 + 0.64 = 1.64 s.
        const double write_floor = static_cast<double>(run.write_delays) * 25e-6 + kPages * 10e-3;
        const double verify_floor = static_cast<double>(run.verify_delays) * 25e-6;
        const double ratio = (run.write_s + run.verify_s) / (write_floor + verify_floor);
        // The first run seeds `best`; later runs can only lower it, so the lowest ratio is
        // reported.
        best = i == 0 ? ratio : std::min(best, ratio);
        std::printf(
            "  run %d: write %.3f s (floor %.3f, %llu delays)  verify %.3f s (floor %.3f, %llu "
            "delays)  total %.3f s / floor %.3f s = ratio %.3f  [%ld involuntary context "
            "switches]\n",
            i + 1, run.write_s, write_floor, static_cast<unsigned long long>(run.write_delays),
            run.verify_s, verify_floor, static_cast<unsigned long long>(run.verify_delays),
            run.write_s + run.verify_s, write_floor + verify_floor, ratio, run.switches);
    }
    std::printf("  best ratio %.3f\n", best);
    // Our own share of the time above the floor; the rest is the scheduler's.
    std::printf("  bus + simulated adapter outside the delays: %.1f ns per delay\n",
                bus_overhead_ns(image, op));

    // The real system clock, so these delays are timed on its counter.
    qrv47::SystemClock clock;
    qrv47::BusDelay delay(clock);
    const Spread counter = measure_delays(delay, samples);
    std::printf("Delay25us on the counter, %d samples\n", samples);
    std::printf("  median %7.2f us (target <= 25.5)   p99 %7.2f us (target <= 30)   max %8.2f us\n",
                counter.median_us, counter.p99_us, counter.max_us);

    NoCounterClock loop_clock;
    qrv47::BusDelay loop_delay(loop_clock);
    // Calibration runs before sampling, so the loop count printed below is the one the samples
    // used.
    loop_delay.calibrate();
    const Spread loop = measure_delays(loop_delay, samples);
    std::printf("Delay25us fallback loop (%d loops per 25 us)\n", loop_delay.loops_per_25us());
    std::printf("  median %7.2f us   p99 %7.2f us   max %8.2f us\n", loop.median_us, loop.p99_us,
                loop.max_us);
    return 0;
}
