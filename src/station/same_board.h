#pragma once
// Whether two port names reach the same board: one board driven by two threads at once would
// mix their bytes on one line and ruin both pagers.  Compared by the device the names lead
// to (st_rdev after following symbolic links), so /dev/ttyUSB0, a link to it and
// /dev/serial/by-id/... are one board; a name that is no device (a simulated board's, or
// one not plugged in) is compared by its canonical path.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qrv47::station {

bool same_board(const std::string& a, const std::string& b);

// The first two names in `ports` that reach the same board (indexes, in order); nullopt when
// every name is a board of its own.
std::optional<std::pair<std::size_t, std::size_t>> repeated_board(
    const std::vector<std::string>& ports);

// "/dev/ttyUSB0 and /dev/serial/by-id/usb-x name the same board" (or "... twice" when
// spelled alike).
std::string repeated_board_text(const std::string& first, const std::string& second);

}  // namespace qrv47::station
