#pragma once
// Temporary files being written right now, removed should SIGINT, SIGTERM or SIGHUP end the
// process before the save completes.  A signal handler can reach nothing the application
// owns, so this one registry is process-wide; it holds plain characters in fixed slots that
// the handler reads without locks or allocation.

#include <string>

namespace qrv47::fileio {

// Registers `path` for removal on a terminating signal for as long as it lives.  Registering
// installs the handlers where they are missing (a signal the process ignores stays ignored; a
// handler the application has is called after the removal).  A path
// that does not fit, or more temporaries than there are slots, are simply not registered:
// the next save still cleans them up as stale.
class PendingTemp {
public:
    explicit PendingTemp(const std::string& path);
    ~PendingTemp() { forget(); }
    PendingTemp(const PendingTemp&) = delete;
    PendingTemp& operator=(const PendingTemp&) = delete;

    // The file was renamed into place or removed: nothing to clean up any more.
    void forget();

private:
    int slot_ = -1;
};

}  // namespace qrv47::fileio
