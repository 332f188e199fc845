#pragma once
// Which register a front end records into, and who it is in the register.
//
// The first that is given wins:
//   --register LOCATION          (qrv47ctl and the window)
//   QRV47_REGISTER=LOCATION      (environment)
//   register.conf in the program folder: its first line that is not empty or a # comment
//   register.sqlite in the program folder (the default, created on first use)
// LOCATION is a postgresql:// URL or a SQLite file.

#include <memory>
#include <string>

#include "common/status.h"
#include "register/register.h"

namespace qrv47::station {

// The settings file that points a station at a shared register.
inline constexpr const char* kRegisterSettingsFile = "register.conf";
inline constexpr const char* kDefaultRegisterFile = "register.sqlite";

// `option`: --register's value (empty when not given); `folder`: the program folder.
std::string register_location(const std::string& option, const std::string& folder);

// The location for this process.  `create`: the program folder is made when the default is
// used (a rehearsal, which never writes, creates nothing).
Status find_register_location(const std::string& option, std::string& location, bool create = true);

// This station and process, as reservations name them.
reg::Holder this_holder();
// Whether a process of this host still runs.
bool process_alive(int pid);

// Opens the register and releases what a killed process of this station left behind (not for
// a rehearsal, which never writes).  `released`: how many reservations were freed.
std::unique_ptr<reg::Register> open_register(const std::string& location, bool writing,
                                             Status& error, int* released = nullptr);

}  // namespace qrv47::station
