#pragma once
// Runs a simulated board on a thread of its own, as a real board runs beside the PC.  Used
// where real time matters (the benchmark, boards of stations in other processes); the board's
// clock must then be safe to read from that thread (SystemClock is, SimClock is not), and the
// board must not wait for delivery.

#include <atomic>
#include <string>
#include <thread>

#include "sim/usb/usb_board_sim.h"

namespace qrv47::sim {

// A real board answers within microseconds whatever the PC is doing; a thread on a busy PC
// may wait seconds for a processor, longer than the link's time-outs.  Answering boards ask
// the scheduler for a real-time priority, so that their timing does not depend on the load.
enum class BoardPriority {
    Normal,
    AboveLoad,  // real-time (SCHED_FIFO) where allowed, else a raised nice value, else normal
};

// Raises the calling thread above the load as BoardPriority::AboveLoad describes; what it
// got: "real-time", "raised" or "normal".  A process started from a raised thread keeps it.
std::string raise_above_load();

class UsbBoardThread {
public:
    explicit UsbBoardThread(UsbBoardSim& board, BoardPriority priority = BoardPriority::Normal);
    ~UsbBoardThread();
    UsbBoardThread(const UsbBoardThread&) = delete;
    UsbBoardThread& operator=(const UsbBoardThread&) = delete;

    // What the thread obtained: "real-time", "raised" or "normal".
    const std::string& priority() const { return priority_; }

private:
    UsbBoardSim& board_;
    std::atomic<bool> stop_{false};
    std::string priority_ = "normal";
    std::thread thread_;
};

}  // namespace qrv47::sim
