#pragma once
// Why a programmer port cannot be used, in words a technician can act on: the device, the
// reason, and the mend ("add yourself to group lp").

#include <string>

#include "common/link_type.h"

namespace qrv47 {

struct PortProblem {
    std::string device;
    std::string reason;  // "no such device", "permission denied", ...
    std::string mend;    // what to do about it
    // "/dev/ttyUSB0: permission denied — add yourself to group dialout ..."
    std::string text() const;
};

// The problem an errno from opening or claiming `device` stands for.  `group` names the
// group that owns the device when known (empty: the link's usual one, lp or dialout).
PortProblem explain_port_error(LinkType link, const std::string& device, int error_number,
                               const std::string& group = {});

// The group that owns a device node, empty when unknown.
std::string owning_group(const std::string& device);

}  // namespace qrv47
