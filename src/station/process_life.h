#pragma once
// Which life of a process a register row was taken by, so that a station can tell its own
// ended runs from live ones.  A pid alone cannot: pids come round again, a reboot starts them
// anew, and a process namespace (a container, a second station on one machine) numbers its
// own.  A life is the machine's boot id, the process namespace and the process's start time.

#include <string>

namespace qrv47::station {

// "boot-id:pidns:start" for `pid` as seen from this process; empty when /proc cannot say.
std::string process_incarnation(int pid);

// Whether the process that took a row whose owner is `owner` ("station/pid/life") has
// certainly ended: it lived in this boot and this process namespace, and its pid is gone or
// belongs to a later process.  Anything it cannot be sure of (another boot, which may be a
// cloned machine's; another namespace; an owner without a life) is not gone.
bool owner_gone(const std::string& owner);

}  // namespace qrv47::station
