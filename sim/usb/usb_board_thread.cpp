#include "sim/usb/usb_board_thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <future>

namespace qrv47::sim {

namespace {
// Bounds how long stopping the thread can take; paced bytes wake it earlier when due.
constexpr int kPumpWaitMs = 2;
// Low among real-time priorities: above every ordinary process, below the kernel's own.  The
// thread sleeps between requests, and the kernel's real-time throttling bounds it anyway.
constexpr int kRealTimePriority = 10;
constexpr int kRaisedNice = -10;

}  // namespace

std::string raise_above_load() {
    sched_param param{};
    param.sched_priority = kRealTimePriority;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return "real-time";
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, tid, kRaisedNice) == 0) return "raised";
    return "normal";
}

UsbBoardThread::UsbBoardThread(UsbBoardSim& board, BoardPriority priority) : board_(board) {
    std::promise<std::string> obtained;
    std::future<std::string> result = obtained.get_future();
    thread_ = std::thread([this, priority, &obtained] {
        obtained.set_value(priority == BoardPriority::AboveLoad ? raise_above_load() : "normal");
        while (!stop_.load()) board_.pump(kPumpWaitMs);
    });
    priority_ = result.get();
}

UsbBoardThread::~UsbBoardThread() {
    stop_.store(true);
    thread_.join();
}

}  // namespace qrv47::sim
