#pragma once
// A bus on the simulated adapter with a pager seated, on simulated time.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "common/transfer_state.h"
#include "link/bus_delay.h"
#include "link/lpt/lpt_bus.h"
#include "scripted_operator.h"
#include "sim/lpt/sim_lpt_port.h"
#include "sim/sim_clock.h"

namespace qrv47 {

class LptFixture : public ::testing::Test {
  protected:
    LptFixture() : pager(port.seat_pager(sim::PagerMemory::erased())) {}

    // Probe and open the port, then forget everything that took, so a test sees only its own
    // bus traffic.
    void open_bus() {
        ASSERT_TRUE(bus.LptProbe());
        ASSERT_TRUE(bus.open_port());
        forget_traffic();
    }
    void forget_traffic() {
        port.accesses.clear();
        pager.log = {};
    }

    std::vector<std::uint8_t> writes() const { return port.data_writes(); }

    sim::SimClock clock;
    sim::SimLptPort port{clock};
    BusDelay delay{clock};
    testing::ScriptedOperator op;
    TransferState state;
    LptBus bus{port, delay, op, state};
    sim::TwoWireEeprom& pager;
};

}  // namespace qrv47
