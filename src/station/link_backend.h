#pragma once
// A programmer link the Pager commands run against: the real parallel-port adapter or USB
// board, or a simulated pager behind the same link code.

#include <string>
#include <vector>

#include "sim/pager_memory.h"
#include "station/trace_printer.h"

namespace qrv47 {
class LptBus;
class UsbLink;
struct UsbLinkState;
}  // namespace qrv47

namespace qrv47::station {

class LinkBackend {
public:
    virtual ~LinkBackend() = default;

    // The window's start-up for this link: timing calibrated and the board probed.  A board
    // that does not answer is reported; false then.
    virtual bool probe() = 0;
    // What the link's waits do between two readings of the clock.
    virtual void pump() = 0;
    // What the probe tries, one entry a port ("0x378 /dev/parport0", "COM33 /dev/ttyUSB0").
    virtual std::vector<std::string> candidates() const = 0;
    // Where the board answered, for messages and the log.
    virtual std::string port_name() const = 0;
    // After a probe that found no board: why the ports could not be used, with the mend; empty
    // when the link itself has said all there is.
    virtual std::string diagnosis() const = 0;
    // Prints every frame or bus transaction from now on.
    virtual void trace(LineSink sink) = 0;

    virtual LptBus* lpt() { return nullptr; }
    virtual UsbLink* usb() { return nullptr; }
    virtual UsbLinkState* usb_state() { return nullptr; }
    // The simulated pager's memory as it is now; null for real hardware.
    virtual const sim::PagerMemory* simulated_memory() const { return nullptr; }
};

}  // namespace qrv47::station
