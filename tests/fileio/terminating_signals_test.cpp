// SIGINT, SIGTERM and SIGHUP against the temporaries being written: removed when the signal
// ends the process, left to the program's own way out when the signal only asks it to stop or
// the program handles it itself.  Each case runs in a child of its own, whose signal handling
// it changes.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "fileio/pending_temps.h"
#include "fileio/terminating_signals.h"
#include "fileio_fixture.h"

namespace qrv47::fileio::testing {
namespace {

// Runs `work` in a child that starts with SIGINT and SIGTERM at their defaults, as from a
// terminal; how the child ended: its exit status (0 when `work` held), or 128 + its signal.
int in_child(const std::function<bool()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        ::_exit(work() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool exists(const std::string& path) {
    return ::access(path.c_str(), F_OK) == 0;
}

class TerminatingSignals : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        temp = path(".site.tbl.qrv47-1-abcdef");
        write_bytes(temp, {1, 2, 3});
    }
    std::string temp;
};

// Ctrl+C or SIGTERM while a batch stops gracefully: only counted; the save in progress keeps its
// temporary and completes.  The third ends the process, and its temporary goes with it.
TEST_F(TerminatingSignals, AskedToStopNothingIsRemovedUntilTheThirdRequest) {
    struct Case {
        int requests;
        int status;  // how the child ends
    };
    for (const Case c : {Case{1, 0}, Case{2, 0}, Case{3, 128 + SIGINT}}) {
        SCOPED_TRACE(c.requests);
        const int status = in_child([&] {
            GracefulStop graceful;
            PendingTemp pending(temp);
            for (int k = 0; k < c.requests; ++k) ::raise(k % 2 ? SIGTERM : SIGINT);
            return exists(temp) && GracefulStop::requests() == c.requests;
        });
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(exists(temp), c.status == 0);
        write_bytes(temp, {1, 2, 3});
    }
}

// Outside a graceful stop the signal ends the process as before, the temporary removed, and a
// GracefulStop that ended gives the signals back their meaning.
TEST_F(TerminatingSignals, EndingTheProcessRemovesTheTemporary) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const int status = in_child([&] {
            { GracefulStop over; }
            PendingTemp pending(temp);
            ::raise(sig);
            return false;
        });
        EXPECT_EQ(status, 128 + sig);
        EXPECT_FALSE(exists(temp));
        write_bytes(temp, {1, 2, 3});
    }
}

int g_handled = 0;
void application_handler(int) {
    ++g_handled;
    errno = EIO;  // as any call a handler makes may
}

// A handler of the application's own is called instead, and the temporary is the application's
// to remove on its way out; the interrupted code finds errno as it left it.
TEST_F(TerminatingSignals, TheApplicationsHandlerDecidesAndErrnoIsKept) {
    const int status = in_child([&] {
        ::signal(SIGHUP, application_handler);
        PendingTemp pending(temp);
        errno = EAGAIN;
        ::raise(SIGHUP);
        return errno == EAGAIN && g_handled == 1 && exists(temp);
    });
    EXPECT_EQ(status, 0);
}

// A batch started in the background (SIGINT ignored) still stops on SIGINT, and afterwards the
// signal is ignored again.
TEST_F(TerminatingSignals, AnIgnoredSignalIsHeardOnlyWhileStoppingGracefully) {
    const int status = in_child([&] {
        ::signal(SIGINT, SIG_IGN);
        PendingTemp pending(temp);
        bool heard = false;
        {
            GracefulStop graceful;
            ::raise(SIGINT);
            heard = GracefulStop::requests() == 1;
        }
        ::raise(SIGINT);
        struct sigaction now {};
        ::sigaction(SIGINT, nullptr, &now);
        return heard && now.sa_handler == SIG_IGN && exists(temp);
    });
    EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace qrv47::fileio::testing
