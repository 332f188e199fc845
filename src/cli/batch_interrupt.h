#pragma once
// Ctrl+C (SIGINT) or SIGTERM during a batch: the first lets the pager in progress finish and
// verify, then the batch ends with its summary; the second aborts the pager at once; a third
// ends the process where it is (fileio::GracefulStop).  The handler only counts them; the
// batch reads the count between pagers and, for the second, from the link's waits, which
// throw PagerAborted out of the transfer.  The port keeps its line settings until the batch
// closes it, and gets back the ones it had then.

#include <functional>

#include "cli/cli_operator.h"
#include "cli/cli_session.h"
#include "fileio/terminating_signals.h"
#include "pipeline/front_end.h"

namespace qrv47::cli {

using pipeline::PagerAborted;

class BatchInterrupt {
public:
    BatchInterrupt() = default;  // counts from here
    BatchInterrupt(const BatchInterrupt&) = delete;
    BatchInterrupt& operator=(const BatchInterrupt&) = delete;

    static bool stop_requested() { return fileio::GracefulStop::requests() >= 1; }
    static bool abort_requested() { return fileio::GracefulStop::requests() >= 2; }
    // The exit status of a batch ended by a signal, as a shell reports Ctrl+C.
    static constexpr int kExitStatus = 130;

private:
    fileio::GracefulStop graceful_;
};

// A transfer that sends the pager nothing to keep (read, verify, diff), under a BatchInterrupt:
// the first Ctrl+C stops it at the link's next wait, and the port gets its settings back as
// the command ends rather than from the signal handler.  False (said) when it was stopped.
inline bool run_stoppable(CliLinkSession& session, CliOperator& op,
                          const std::function<void()>& transfer) {
    op.on_pump = [&session] {
        if (BatchInterrupt::stop_requested()) throw PagerAborted{};
        session.pump();
    };
    bool stopped = false;
    try {
        transfer();
    } catch (const PagerAborted&) {
        stopped = true;
    }
    op.on_pump = [&session] { session.pump(); };
    if (stopped) op.message("Stopped by the operator (Ctrl+C); nothing was kept.", Icon::Warning);
    return !stopped;
}

}  // namespace qrv47::cli
