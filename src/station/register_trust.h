#pragma once
// A station knows its register.  The register has an id of its own and a sequence that only
// grows (reg::RegisterIdentity); the station keeps, per register location, the id it found
// there and the highest sequence it saw, in the program folder's private `register-seen`
// file.  Before it hands out capcodes it refuses, and says why, a register that
//   went back      its sequence is lower than one the station saw (restored from a copy, a
//                  standby that lags behind its server): capcodes handed out since would be
//                  handed out again;
//   is another     another id at the location the station used (a server or file swapped);
//   is private     the station's own default register while the station last used a shop's
//                  (the settings naming the shop's were lost): its capcodes are not the shop's.
// until a person confirms with `qrv47ctl register trust --reason TEXT`, kept in the register.
// The first use of a register is trusted and remembered.

#include <string>

#include "common/status.h"
#include "register/register.h"

namespace qrv47::station {

inline constexpr const char* kRegisterSeenFile = "register-seen";

// Before a station hands out capcodes from `reg`, found at `location` (`folder`: the program
// folder).  A refusal says why and what to do.  A register used for the first time is
// remembered.  Without a program folder there is nothing to remember, and nothing is refused.
Status check_register_trust(reg::Register& reg, const std::string& location,
                            const std::string& folder);

// After a pager's record: the highest sequence seen of the register at `location` grows.
void remember_register(const std::string& folder, const std::string& location,
                       const reg::RegisterIdentity& now);

// A person's confirmation: kept in the register (who, when, why, what the station remembered),
// then the station remembers the register as it is now.  `said` gets the line to show.
Status trust_register(reg::Register& reg, const std::string& location, const std::string& folder,
                      const std::string& reason, const std::string& user, std::string& said);

}  // namespace qrv47::station
