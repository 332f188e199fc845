/*
 * Lists the serial device paths SerialPortDirectory reports now, followed by the parport device
 * found for each candidate LPT base address. Bases for which no device is found are skipped.
 */
#include "station/port_list.h"

#include "link/lpt/lpt_bus.h"
#include "link/ppdev/parport_lookup.h"
#include "registry/serial_port_directory.h"

namespace qrv47::station {

std::vector<std::string> discovered_ports() {
    std::vector<std::string> ports;
    SerialPortDirectory serial;
    for (const SerialDevice& d : serial.current()) ports.push_back(d.path);
    for (std::uint16_t base : kLptCandidateBases) {
        const ParportLookup lookup = find_parport_device(ParportPaths{}, base);
        if (lookup.found()) ports.push_back(lookup.device);
    }
    return ports;
}

}  // namespace qrv47::station
