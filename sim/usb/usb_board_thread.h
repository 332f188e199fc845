#pragma once
// Runs a simulated board on a thread of its own, as a real board runs beside the PC.  Used
// where real time matters (the benchmark); the board's clock must then be safe to read from
// that thread (SystemClock is, SimClock is not), and the board must not wait for delivery.

#include <atomic>
#include <thread>

#include "sim/usb/usb_board_sim.h"

namespace qrv47::sim {

class UsbBoardThread {
public:
    explicit UsbBoardThread(UsbBoardSim& board);
    ~UsbBoardThread();
    UsbBoardThread(const UsbBoardThread&) = delete;
    UsbBoardThread& operator=(const UsbBoardThread&) = delete;

private:
    UsbBoardSim& board_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace qrv47::sim
