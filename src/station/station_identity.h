#pragma once
// Who this station is in the register: an id the program makes once (128 random bits, hex)
// and keeps in the program folder's `station-id` file.  Not the host name: machines cloned
// from one image share host names, and two stations taking each other's reservations for
// their own would hand one capcode to two pagers.  The host name stays in the records, for
// people.

#include <string>

#include "common/status.h"

namespace qrv47::station {

inline constexpr const char* kStationIdFile = "station-id";

// Reads `folder`/station-id, making it (atomically, mode 0600) when it is missing.  `id`: 32
// hex digits.
Status station_id_in(const std::string& folder, std::string& id);

// This station's id; without a usable program folder, an id of this process alone (its
// reservations then end with their lease, which is all a station's id is used for).
std::string station_id();

}  // namespace qrv47::station
