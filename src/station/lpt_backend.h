#pragma once
// The parallel-port link: ppdev on a real port, or the simulated adapter with a pager seated.
//
// The simulated adapter runs on a simulated clock, so the bus delays and the memory's write
// cycles take no real time and a whole-image write finishes at once.

#include <memory>
#include <string>

#include "common/transfer_state.h"
#include "link/bus_delay.h"
#include "link/lpt/lpt_bus.h"
#include "station/link_backend.h"

namespace qrv47::sim {
class SimLptPort;
}

namespace qrv47::station {

class LptBackend : public LinkBackend {
public:
    // `device`: a /dev/parportN used for the probe's address instead of looking the legacy
    // addresses up; empty to probe as the window does.
    static std::unique_ptr<LptBackend> real(Operator& op, TransferState& state,
                                            const std::string& device);
    static std::unique_ptr<LptBackend> simulated(Operator& op, TransferState& state,
                                                 const sim::PagerMemory& memory);
    ~LptBackend() override;

    bool probe() override;
    std::vector<std::string> candidates() const override;
    std::string port_name() const override;
    std::string diagnosis() const override;
    void pump() override;
    void trace(LineSink sink) override;
    LptBus* lpt() override { return &bus_; }
    const sim::PagerMemory* simulated_memory() const override;

private:
    LptBackend(std::unique_ptr<Clock> clock, std::unique_ptr<PortIo> port, Operator& op,
               TransferState& state);

    std::unique_ptr<Clock> clock_;
    std::unique_ptr<PortIo> port_;
    BusDelay delay_;
    LptBus bus_;
    std::string device_;  // named by the technician; empty: looked up by address
    sim::SimLptPort* simulated_ = nullptr;
    std::unique_ptr<LptBusPrinter> printer_;
};

}  // namespace qrv47::station
