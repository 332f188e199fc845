/*
 * Waits ms milliseconds on the clock, pumping the operator's events throughout; zero returns at
 * once.
 */
#include "link/timing.h"

namespace qrv47 {

void WaitMs(Clock& clock, Operator& op, std::uint32_t ms) {
    const std::uint32_t t0 = clock.millis();
    if (ms == 0) return;
    while (elapsed_ms(t0, clock.millis()) < ms) op.pump_events();
}

}  // namespace qrv47
