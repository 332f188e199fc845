#pragma once
// Runs a call that may wait on something outside the program (the register's server) on a
// thread of its own, while the calling thread keeps pumping the operator's events: a server
// that stops answering leaves the window painting and its timers running.  The call must not
// touch the operator or anything the pumped events may touch; its caller keeps the front end
// from starting anything that would (the window refuses Pager commands meanwhile).

#include <chrono>
#include <future>
#include <utility>

#include "common/operator.h"

namespace qrv47::station {

template <typename F>
auto off_thread(Operator& op, F&& work) -> decltype(work()) {
    auto done = std::async(std::launch::async, std::forward<F>(work));
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        op.pump_events();
    return done.get();
}

}  // namespace qrv47::station
