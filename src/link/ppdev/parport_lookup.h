#pragma once
// Which /dev/parportN is the printer port at a given legacy I/O address.
//
// The kernel lists its parallel ports under /proc/sys/dev/parport/parportN, each with a
// base-addr file whose first number is the port's base address in decimal.  ppdev exposes the
// same port as /dev/parportN.  Both roots can be moved so tests can build a fake tree.

#include <cstdint>
#include <string>

namespace qrv47 {

struct ParportPaths {
    std::string proc_root = "/proc/sys/dev/parport";
    std::string dev_root = "/dev";
};

struct ParportLookup {
    std::string device;   // e.g. "/dev/parport0"; empty when not found
    std::string why_not;  // when not found: what the kernel does know, for the technician

    bool found() const { return !device.empty(); }
};

ParportLookup find_parport_device(const ParportPaths& paths, std::uint16_t base);

}  // namespace qrv47
