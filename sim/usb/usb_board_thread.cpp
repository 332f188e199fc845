#include "sim/usb/usb_board_thread.h"

namespace qrv47::sim {

namespace {
// Bounds how long stopping the thread can take; paced bytes wake it earlier when due.
constexpr int kPumpWaitMs = 2;
}  // namespace

UsbBoardThread::UsbBoardThread(UsbBoardSim& board) : board_(board) {
    thread_ = std::thread([this] {
        while (!stop_.load()) board_.pump(kPumpWaitMs);
    });
}

UsbBoardThread::~UsbBoardThread() {
    stop_.store(true);
    thread_.join();
}

}  // namespace qrv47::sim
