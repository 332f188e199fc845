// ports: the serial ports the USB link would try, by the numbers it gives them.
#include <iostream>

#include "cli/commands.h"
#include "registry/serial_port_directory.h"

namespace qrv47::cli {

int cmd_ports(const Args&, CliOperator& op) {
    SerialPortDirectory ports;
    const auto found = ports.current();
    if (found.empty()) op.line("No serial ports found.");
    for (const SerialDevice& d : found) std::cout << "COM" << d.port << "\t" << d.path << "\n";
    return kOk;
}

}  // namespace qrv47::cli
