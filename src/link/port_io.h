#pragma once
// Byte access to the registers of a printer port, by 16-bit I/O address.
//
// The parallel-port link addresses the port the way the PC's I/O space does: the data register
// at the base address, the status register at base + 1.  A backend makes one port usable at a
// time between open() and close(); on Linux that is ppdev, in tests the simulated adapter.

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/status.h"

namespace qrv47 {

// Why open() did not give access to a port.  The probe treats a missing port as an ordinary
// "not here", but a port it may not use is worth telling the technician about.
enum class PortOpenError {
    kNone,     // opened
    kNoPort,   // no parallel port at that address on this machine
    kRefused,  // there is a port, but it cannot be used (permissions, driver, busy)
};

struct PortOpenResult {
    PortOpenError error = PortOpenError::kNone;
    std::string detail;  // what went wrong, for the technician; empty when opened

    bool ok() const { return error == PortOpenError::kNone; }
    static PortOpenResult opened() { return {}; }
    static PortOpenResult no_port(std::string why) { return {PortOpenError::kNoPort, why}; }
    static PortOpenResult refused(std::string why) { return {PortOpenError::kRefused, why}; }
};

// "0x378": how port addresses appear in messages.
inline std::string port_address_text(std::uint16_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(address));
    return text;
}

class PortIo {
  public:
    virtual ~PortIo() = default;

    // Takes the port whose data register is at `base`.  Only one port is open at a time;
    // opening another closes the first.
    virtual PortOpenResult open(std::uint16_t base) = 0;
    // Gives the port back in the state it was found.  Safe to call when nothing is open.
    virtual Status close() = 0;
    virtual bool is_open() const = 0;

    // One register access.  An address outside the open port, or no open port, is an error.
    virtual Status write(std::uint16_t address, std::uint8_t value) = 0;
    virtual Status read(std::uint16_t address, std::uint8_t& value) = 0;
};

}  // namespace qrv47
