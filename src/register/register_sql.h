#pragma once
// Small helpers the register's files share: values as the database hands them over.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "register/database.h"
#include "register/register.h"

namespace qrv47::reg {

// A compare-and-set of one capcode's row: an UPDATE whose WHERE holds the state and holder
// that were read, or an INSERT that does nothing on a row that appeared; either returns the
// capcode of the row it moved.
struct Move {
    std::uint32_t capcode = 0;
    Statement statement;
};

}  // namespace qrv47::reg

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
    if (!h.incarnation.empty() || !h.run.empty()) owner += "/" + h.incarnation;
    if (!h.run.empty()) owner += "/" + h.run;
    return owner;
}

}  // namespace qrv47::reg::sql
