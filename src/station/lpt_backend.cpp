#include "station/lpt_backend.h"

#include <chrono>
#include <thread>

#include "link/ppdev/ppdev_port_io.h"
#include "link/system_clock.h"
#include "sim/lpt/sim_lpt_port.h"
#include "sim/sim_clock.h"

namespace qrv47::station {

namespace {
// A counter step of 5 us puts a simulated bus delay at about its real length, so the trace's
// times read like the hardware's, without spinning hundreds of times per delay.
constexpr std::uint64_t kSimCounterStepNs = 5'000;
}  // namespace

LptBackend::LptBackend(std::unique_ptr<Clock> clock, std::unique_ptr<PortIo> port, Operator& op,
                       TransferState& state)
    : clock_(std::move(clock)),
      port_(std::move(port)),
      delay_(*clock_),
      bus_(*port_, delay_, op, state) {}

LptBackend::~LptBackend() {
    if (printer_) bus_.set_trace({});
}

std::unique_ptr<LptBackend> LptBackend::real(Operator& op, TransferState& state,
                                             const std::string& device) {
    auto port = std::make_unique<PpdevPortIo>();
    if (!device.empty()) port->use_device(device);
    std::unique_ptr<LptBackend> b(
        new LptBackend(std::make_unique<SystemClock>(), std::move(port), op, state));
    b->named_device_ = !device.empty();
    return b;
}

std::unique_ptr<LptBackend> LptBackend::simulated(Operator& op, TransferState& state,
                                                  const sim::PagerMemory& memory) {
    auto clock = std::make_unique<sim::SimClock>();
    clock->counter_step_ns = kSimCounterStepNs;
    auto port = std::make_unique<sim::SimLptPort>(*clock);
    port->record_accesses = false;  // a log of every register access is for tests
    port->seat_pager(memory);
    sim::SimLptPort* raw = port.get();
    std::unique_ptr<LptBackend> b(new LptBackend(std::move(clock), std::move(port), op, state));
    b->simulated_ = raw;
    return b;
}

bool LptBackend::probe() {
    delay_.calibrate();
    // A named device answers for whatever base it is asked about: one candidate is enough.
    if (named_device_) return bus_.LptProbe({kLptCandidateBases[0]});
    return bus_.LptProbe();
}

void LptBackend::pump() {
    // Only the probe's pauses wait on the millisecond clock; on the simulated clock they pass
    // by themselves, on the real one there is no reason to spin.
    if (!simulated_) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void LptBackend::trace(LineSink sink) {
    printer_ = std::make_unique<LptBusPrinter>(std::move(sink), *clock_);
    bus_.set_trace([this](const LptTraceEvent& e) { printer_->on_event(e); });
}

const sim::PagerMemory* LptBackend::simulated_memory() const {
    if (!simulated_ || !simulated_->pager()) return nullptr;
    return &simulated_->pager()->memory();
}

}  // namespace qrv47::station
