#include "station/lpt_backend.h"

#include <chrono>
#include <thread>

#include "link/ppdev/parport_lookup.h"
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
    b->device_ = device;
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
    if (!device_.empty()) return bus_.LptProbe({kLptCandidateBases[0]});
    return bus_.LptProbe();
}

std::vector<std::string> LptBackend::candidates() const {
    if (simulated_) return {"the simulated adapter"};
    if (!device_.empty()) return {device_};
    std::vector<std::string> out;
    for (std::uint16_t base : kLptCandidateBases) {
        const ParportLookup found = find_parport_device(ParportPaths{}, base);
        out.push_back(port_address_text(base) + " " +
                      (found.found() ? found.device : found.why_not));
    }
    return out;
}

std::string LptBackend::port_name() const {
    if (simulated_) return "simulated";
    if (!device_.empty()) return device_;
    const ParportLookup found = find_parport_device(ParportPaths{}, bus_.base());
    return port_address_text(bus_.base()) + (found.found() ? " " + found.device : "");
}

std::string LptBackend::diagnosis() const {
    // A port that exists but cannot be used, or a named device, the bus has reported itself.
    if (simulated_ || !device_.empty()) return {};
    for (std::uint16_t base : kLptCandidateBases)
        if (find_parport_device(ParportPaths{}, base).found()) return {};
    return "No parallel port: the kernel lists none at 0x378, 0x278 or 0x3BC \xE2\x80\x94 load "
           "the drivers (sudo modprobe parport_pc ppdev); a card at another address: name its "
           "/dev/parportN with --port";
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
