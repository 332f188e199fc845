#pragma once
// What the USB link remembers between calls.  One instance lives in the application's
// session and is handed to the link; the window's timer and the programming operations see
// the same one.

#include <cstdint>
#include <vector>

namespace qrv47 {

struct UsbLinkState {
    // Number of the serial port where the board answered (5 for COM5); -1 when no board is
    // known.
    std::int16_t UsbPort = -1;
    // Entries under the serial-port registry key at the last enumeration (-1 when the key
    // could not be read).
    std::int16_t port_count = 0;
    // True while the main window's load step runs the start-up probe.
    bool startup_flag = false;
    // Filled by UsbReadBlock: index i holds pager address i, from 0 to the requested end.
    std::vector<std::uint8_t> receive_buffer;
};

}  // namespace qrv47
