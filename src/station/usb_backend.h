#pragma once
// The USB link: the programmer board among the PC's serial ports, or a simulated board on a
// pseudo-terminal reached through the same termios backend.
//
// The simulated board is stepped from the link's own waits and runs on a simulated clock, the
// way the link's tests drive it: the bytes really cross the pty, but the board's mandated
// pauses cost no real time and every run goes the same way.

#include <memory>
#include <string>
#include <vector>

#include "common/status.h"
#include "link/serial/termios_serial_ports.h"
#include "link/usb/usb_link.h"
#include "registry/registry_access.h"
#include "registry/registry_store.h"
#include "registry/serial_port_directory.h"
#include "station/link_backend.h"

namespace qrv47::sim {
class SimClock;
class UsbBoardSim;
}  // namespace qrv47::sim

namespace qrv47::station {

class UsbBackend : public LinkBackend {
public:
    // The ports sysfs lists, or only `device` when one is named.
    static std::unique_ptr<UsbBackend> real(Operator& op, const std::string& device);
    // Fails when no pseudo-terminal can be had.
    static std::unique_ptr<UsbBackend> simulated(Operator& op, const sim::PagerMemory& memory,
                                                 Status& error);
    ~UsbBackend() override;

    bool probe() override;
    std::vector<std::string> candidates() const override;
    std::string port_name() const override;
    std::string diagnosis() const override;
    void pump() override;
    void trace(LineSink sink) override;
    UsbLink* usb() override { return link_.get(); }
    UsbLinkState* usb_state() override { return &state_; }
    const sim::PagerMemory* simulated_memory() const override;

private:
    UsbBackend(std::unique_ptr<Clock> clock, Operator& op);
    void attach(std::unique_ptr<SerialPortDirectory> ports);

    Operator& op_;
    std::unique_ptr<Clock> clock_;
    sim::SimClock* sim_clock_ = nullptr;
    std::unique_ptr<sim::PagerMemory> memory_;
    std::unique_ptr<sim::UsbBoardSim> board_;
    // The directory outlives the store that publishes it.
    std::unique_ptr<SerialPortDirectory> ports_;
    RegistryStore store_;
    clsRegistryAccess registry_{store_};
    std::unique_ptr<TermiosSerialPorts> serial_;
    UsbLinkState state_;
    std::unique_ptr<UsbLink> link_;
    std::unique_ptr<UsbFramePrinter> printer_;
};

}  // namespace qrv47::station
