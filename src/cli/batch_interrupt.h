#pragma once
// Ctrl+C (SIGINT) or SIGTERM during a batch: the first lets the pager in progress finish and
// verify, then the batch ends with its summary; the second aborts the pager at once.  The
// handlers only set flags; the batch reads them between pagers and, for the second, from the
// link's waits, which throw PagerAborted out of the transfer.

namespace qrv47::cli {

struct PagerAborted {};

class BatchInterrupt {
public:
    BatchInterrupt();   // installs the handlers
    ~BatchInterrupt();  // puts the previous ones back
    BatchInterrupt(const BatchInterrupt&) = delete;
    BatchInterrupt& operator=(const BatchInterrupt&) = delete;

    static bool stop_requested();
    static bool abort_requested();
    // The exit status of a batch ended by a signal, as a shell reports Ctrl+C.
    static constexpr int kExitStatus = 130;
};

}  // namespace qrv47::cli
