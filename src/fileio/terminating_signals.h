#pragma once
// SIGINT, SIGTERM and SIGHUP, one handler for the whole process.
//
// By default such a signal ends the process, as it would without us, after the handler has
// undone what is pending (pending_temps.h): temporaries being written are removed, serial
// ports get back the settings they had.  A handler the application installed itself is called
// instead, and the application then owns what the signal means.
//
// While a GracefulStop lives, SIGINT and SIGTERM only ask the program to stop: the handler
// counts them and touches nothing else, so a pager in progress is finished over a port still
// set as the transfer needs it, a save in progress completes, and the program puts the port
// back and removes its temporaries on its own way out.  The third such signal is taken as the
// operator's insistence on a program that does not get there: it ends the process as above.
//
// The handler saves and restores errno, allocates nothing and takes no lock.

namespace qrv47::fileio {

// Installs the handler where it is missing (idempotent, from any thread).  A signal the process
// ignores stays ignored; a handler the application set meanwhile is chained to.
void install_terminating_handlers();

class GracefulStop {
public:
    GracefulStop();   // counts from zero
    ~GracefulStop();  // signals end the process again
    GracefulStop(const GracefulStop&) = delete;
    GracefulStop& operator=(const GracefulStop&) = delete;

    // How many SIGINT or SIGTERM arrived since the first GracefulStop began (safe from any
    // thread).
    static int requests();
    // The request that ends the process at once, whatever the program is doing.
    static constexpr int kEndsProcess = 3;
};

}  // namespace qrv47::fileio
