/*
 * Builds a USB programmer link, either over the machine's serial devices with the system clock or
 * over a simulated board with a simulated clock. `attach` wires the objects in order: the port
 * directory, then `TermiosSerialPorts`, which looks up paths in that directory, then `UsbLink`
 * over them, the shared state and the clock. `pump` is what moves time on: it steps the simulated
 * board and its clock, or sleeps briefly on hardware. `trace` hangs a frame printer on the link,
 * and the destructor takes it off again.
 */
#include "station/usb_backend.h"

#include <chrono>
#include <thread>

#include "link/system_clock.h"
#include "sim/sim_clock.h"
#include "sim/usb/usb_board_sim.h"
#include "station/port_diagnosis.h"

namespace qrv47::station {

namespace {
// Simulated time that passes with each step of the board: short against every time-out of
// the link, long enough that a 300 ms pause takes only a few dozen steps.
constexpr std::uint64_t kStepMs = 10;
constexpr int kBoardWaitMs = 1;
}  // namespace

UsbBackend::UsbBackend(std::unique_ptr<Clock> clock, Operator& op)
    : op_(op), clock_(std::move(clock)) {}

// Takes the printer off the link, so the link keeps no pointer to it once the backend is gone.
UsbBackend::~UsbBackend() {
    if (link_) link_->set_trace(nullptr);
}

// `ports_` must be set before the lambda runs, because the lambda reads it through `this` each
// time it is called. The link keeps references to `state_`, `*serial_`, `registry_` and `*clock_`.
void UsbBackend::attach(std::unique_ptr<SerialPortDirectory> ports) {
    ports_ = std::move(ports);
    ports_->publish(store_);
    serial_ = std::make_unique<TermiosSerialPorts>(
        [this](int port) { return ports_->device_path(port); });
    link_ = std::make_unique<UsbLink>(state_, *serial_, registry_, *clock_, op_);
}

// An empty device leaves the directory to find the ports itself. A given device makes it the only
// port.
std::unique_ptr<UsbBackend> UsbBackend::real(Operator& op, const std::string& device) {
    std::unique_ptr<UsbBackend> b(new UsbBackend(std::make_unique<SystemClock>(), op));
    if (device.empty())
        b->attach(std::make_unique<SerialPortDirectory>());
    else
        b->attach(std::make_unique<SerialPortDirectory>(std::vector<std::string>{device}));
    return b;
}

// The memory is copied, so the simulation never writes into the caller's object. The raw
// `sim_clock_` stays valid because `clock_` owns the same clock.
std::unique_ptr<UsbBackend> UsbBackend::simulated(Operator& op, const sim::PagerMemory& memory,
                                                  Status& error) {
    auto clock = std::make_unique<sim::SimClock>();
    sim::SimClock* sim_clock = clock.get();
    std::unique_ptr<UsbBackend> b(new UsbBackend(std::move(clock), op));
    b->sim_clock_ = sim_clock;
    b->memory_ = std::make_unique<sim::PagerMemory>(memory);
    b->board_ = std::make_unique<sim::UsbBoardSim>(*b->memory_, *sim_clock);
    // When the board cannot open, `error` is set and nullptr returned, and the half-built backend
    // is freed.
    if (Status opened = b->board_->open(); !opened) {
        error = Status::error("cannot start the simulated board: " + opened.message());
        return nullptr;
    }
    b->attach(
        std::make_unique<SerialPortDirectory>(std::vector<std::string>{b->board_->device_path()}));
    return b;
}

bool UsbBackend::probe() {
    // As at the window's start-up: the probe reports a board that does not answer.
    state_.startup_flag = true;
    const bool found = link_->UsbProbe();
    state_.startup_flag = false;
    return found;
}

std::vector<std::string> UsbBackend::candidates() const {
    std::vector<std::string> out;
    for (const SerialDevice& d : ports_->current())
        out.push_back("COM" + std::to_string(d.port) + " " + d.path);
    return out;
}

std::string UsbBackend::port_name() const {
    if (state_.UsbPort < 0) return {};
    // When the directory no longer knows the chosen port, "COMn" stands in for its path.
    return ports_->device_path(state_.UsbPort).value_or("COM" + std::to_string(state_.UsbPort));
}

std::string UsbBackend::diagnosis() const {
    // A simulated board has no device to diagnose.
    if (board_) return {};
    const std::vector<SerialDevice> devices = ports_->current();
    if (devices.empty())
        return "No serial ports found \xE2\x80\x94 plug the programmer board in (it shows as "
               "/dev/ttyUSBn or /dev/ttyACMn)";
    std::vector<PortProblem> problems;
    for (const SerialDevice& d : devices)
        if (auto p = diagnose_port(LinkType::Usb, d.path)) problems.push_back(*p);
    return problems_text(LinkType::Usb, problems);
}

void UsbBackend::pump() {
    // Each call moves simulated time on by 10 ms, so link time-outs expire after a known number of
    // calls.
    if (board_) {
        board_->pump(kBoardWaitMs);
        sim_clock_->advance_ms(kStepMs);
        return;
    }
    // Real hardware: the bytes come at 9600 bit/s, about one a millisecond.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void UsbBackend::trace(LineSink sink) {
    // Timestamps count from this call, since the printer records its start time when it is made.
    printer_ = std::make_unique<UsbFramePrinter>(std::move(sink), *clock_);
    link_->set_trace(printer_.get());
}

const sim::PagerMemory* UsbBackend::simulated_memory() const {
    return memory_.get();
}

}  // namespace qrv47::station
