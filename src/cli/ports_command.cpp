// ports: the serial ports the USB link would try, by the numbers it gives them, and the
// parallel ports the adapter is looked for on; a port that cannot be opened says why.
#include <iostream>

#include "cli/commands.h"
#include "link/lpt/lpt_bus.h"
#include "link/ppdev/parport_lookup.h"
#include "registry/serial_port_directory.h"
#include "station/port_diagnosis.h"

namespace qrv47::cli {

namespace {
std::string port_line(const std::string& name, const std::string& device, LinkType link) {
    std::string line = name + "\t" + terminal_safe(device);
    if (const auto problem = station::diagnose_port(link, device))
        line += "\tcannot be opened: " + problem->reason +
                (problem->mend.empty() ? "" : " \xE2\x80\x94 " + problem->mend);
    return line;
}
}  // namespace

int cmd_ports(const Args&, CliOperator& op) {
    SerialPortDirectory ports;
    const auto found = ports.current();
    if (found.empty()) op.info("No serial ports found.");
    for (const SerialDevice& d : found)
        std::cout << port_line("COM" + std::to_string(d.port), d.path, LinkType::Usb) << "\n";

    bool parallel = false;
    for (std::uint16_t base : kLptCandidateBases) {
        const ParportLookup lookup = find_parport_device(ParportPaths{}, base);
        if (!lookup.found()) continue;
        parallel = true;
        std::cout << port_line("LPT " + port_address_text(base), lookup.device, LinkType::Lpt)
                  << "\n";
    }
    if (!parallel) op.info("No parallel port at 0x378, 0x278 or 0x3BC.");
    return kOk;
}

}  // namespace qrv47::cli
