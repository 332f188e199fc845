#pragma once
// Times on paper a customer keeps are the station's local time with its zone; the register
// keeps UTC ("2026-05-01T14:03:07Z").

#include <ctime>
#include <string>

namespace qrv47::station {

// "2026-05-01 16:03 CEST" in the process's time zone (TZ).
std::string local_time_text(std::time_t time);
// A register time as local_time_text() gives it; the text as it came when it is not a UTC
// time of the register's form.
std::string local_from_utc(const std::string& utc);

}  // namespace qrv47::station
