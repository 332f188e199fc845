#include "station/fault_point.h"

#include <signal.h>

#include <cstdlib>
#include <string>

namespace qrv47::station {

void fault_point(const char* name) {
    // Read once: the environment does not change under a running batch, and the usual case
    // (no variable) then costs a test of an empty string.
    static const std::string chosen = [] {
        const char* v = std::getenv("QRV47_FAULT_POINT");
        return std::string(v ? v : "");
    }();
    if (chosen.empty()) return;
    const std::string point(name);
    std::size_t from = 0;
    while (from <= chosen.size()) {
        std::size_t to = chosen.find(',', from);
        if (to == std::string::npos) to = chosen.size();
        const std::string item = chosen.substr(from, to - from);
        if (item == point) ::raise(SIGKILL);
        if (item == point + ":stop") ::raise(SIGSTOP);
        from = to + 1;
    }
}

}  // namespace qrv47::station
