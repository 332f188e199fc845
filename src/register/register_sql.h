#pragma once
// Small helpers the register's files share: values as the database hands them over.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "register/database.h"
#include "register/register.h"

namespace qrv47::reg::sql {

// The highest capcode a pager takes (21 bits).
inline constexpr std::uint32_t kHighestCapcode = 2097151;

inline std::string text(const Value& v) {
    return v ? *v : std::string();
}

inline long long number(const Value& v) {
    return v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
}

inline std::string str(long long n) {
    return std::to_string(n);
}

// A row's holder as stored: this station's id and process.
// "station/pid", or "station/pid/incarnation" when the process's life is known.
inline std::string owner_of(const Holder& h) {
    std::string owner = h.station + "/" + str(h.pid);
    if (!h.incarnation.empty()) owner += "/" + h.incarnation;
    return owner;
}

}  // namespace qrv47::reg::sql
