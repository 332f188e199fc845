#include "link/system_clock.h"

#include <cerrno>
#include <ctime>

namespace qrv47 {

namespace {
std::uint64_t monotonic_ns() {
    timespec ts{};
    // CLOCK_MONOTONIC cannot fail on Linux for a valid pointer; a zero reading would only
    // make a wait end early, never hang.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u +
           static_cast<std::uint64_t>(ts.tv_nsec);
}
}  // namespace

std::uint32_t SystemClock::millis() {
    return static_cast<std::uint32_t>(monotonic_ns() / 1'000'000u);
}

std::uint64_t SystemClock::counter() { return monotonic_ns(); }

void SystemClock::sleep_ms(std::uint32_t ms) {
    timespec req{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000L};
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

}  // namespace qrv47
