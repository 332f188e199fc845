#pragma once
// Why a programmer port cannot be used, in words a technician can act on: the device, the
// reason, and the mend.  Shown after the window's own "not responding" message, and by
// `qrv47ctl ports` beside each port.

#include <optional>
#include <string>
#include <vector>

#include "common/link_type.h"
#include "link/port_problem.h"

namespace qrv47::station {

// Opens `device` as the link would (a parallel port claimed, a serial port locked and set to
// raw mode) and gives it straight back.  Nothing when it could be used.
std::optional<PortProblem> diagnose_port(LinkType link, const std::string& device);

// The problems of every device, one per line, under a heading; empty when there are none.
std::string problems_text(LinkType link, const std::vector<PortProblem>& problems);

}  // namespace qrv47::station
