#pragma once
// What to undo should SIGINT, SIGTERM or SIGHUP end the process (terminating_signals.h):
// temporary files being written right now are removed, and terminals whose settings a serial
// port changed get them back.  A signal handler can reach nothing the application owns, so this
// one registry is process-wide; it holds plain data in fixed slots that the handler claims and
// reads without locks or allocation, calling only async-signal-safe functions (unlink,
// tcsetattr).  A signal that only asks the program to stop (GracefulStop) undoes nothing: the
// program's own way out does.

#include <termios.h>

#include <string>

namespace qrv47::fileio {

// Registers `path` for removal on a terminating signal for as long as it lives.  Registering
// installs the handlers where they are missing (a signal the process ignores stays ignored; a
// handler the application has is called instead, and the application's way out removes it).
// A path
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

// The settings `fd` (a tty) had before we changed them, put back on a terminating signal for
// as long as this lives.  Registering installs the handlers as PendingTemp does; more open
// terminals than there are slots are simply not registered.
class PendingTermios {
public:
    PendingTermios(int fd, const termios& settings);
    ~PendingTermios() { forget(); }
    PendingTermios(const PendingTermios&) = delete;
    PendingTermios& operator=(const PendingTermios&) = delete;

    // The settings were put back, or the terminal closed: nothing to restore any more.
    void forget();

private:
    int slot_ = -1;
};

// For the handler of a signal that ends the process, async-signal-safe: removes every
// registered temporary and puts back every registered terminal's settings, claiming each slot
// for good first (a thread forgetting it meanwhile waits for the process to end).
void undo_pending_for_exit();

}  // namespace qrv47::fileio
