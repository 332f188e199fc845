#pragma once
// The programmer ports this machine has now, as device paths: the serial ports (USB link) and
// the parallel ports at the usual addresses (LPT link).  What a settings dialog offers.

#include <string>
#include <vector>

namespace qrv47::station {

std::vector<std::string> discovered_ports();

}  // namespace qrv47::station
