/*
 * Formats a time_t as the process's local time with its zone, and turns the register's UTC text
 * into that form through timegm.
 */
#include "station/local_time.h"

#include <cstdio>

namespace qrv47::station {

std::string local_time_text(std::time_t time) {
    std::tm local{};
    // Returns empty text when the conversion or the formatting fails.
    if (!::localtime_r(&time, &local)) return {};
    char buf[64];
    if (!std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M %Z", &local)) return {};
    return buf;
}

std::string local_from_utc(const std::string& utc) {
    std::tm t{};
    char zulu = 0;
    int used = 0;
    // %n records the characters read, so anything after the 'Z' is rejected. %n is not counted in
    // the 7.
    if (std::sscanf(utc.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec, &zulu, &used) != 7 ||
        zulu != 'Z' || static_cast<std::size_t>(used) != utc.size())
        return utc;
    // tm counts years from 1900 and months from 0.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    const std::time_t time = ::timegm(&t);
    if (time == static_cast<std::time_t>(-1)) return utc;
    return local_time_text(time);
}

}  // namespace qrv47::station
