// The termios serial backend, over pseudo-terminals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>

#include "fileio/terminating_signals.h"
#include "link/serial/termios_serial_ports.h"
#include "pty_pair.h"

namespace qrv47::testing {
namespace {

class TermiosPorts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        paths = {{1, pty.slave_path()}, {2, "/nonexistent/ttyUSB0"}, {3, "/dev/null"}};
    }

    PtyPair pty;
    std::map<int, std::string> paths;
    TermiosSerialPorts ports{[this](int port) -> std::optional<std::string> {
        auto it = paths.find(port);
        if (it == paths.end()) return std::nullopt;
        return it->second;
    }};
};

TEST_F(TermiosPorts, OpensOnlyTtysItCanResolve) {
    EXPECT_LT(ports.sio_lstatus(1), 0);
    EXPECT_EQ(ports.sio_open(1), 0);
    EXPECT_GE(ports.sio_lstatus(1), 0);
    EXPECT_LT(ports.sio_open(1), 0) << "already open";
    for (int port : {2, 3, 4}) {
        EXPECT_LT(ports.sio_open(port), 0) << port;
        EXPECT_LT(ports.sio_lstatus(port), 0) << port;
    }
    EXPECT_EQ(ports.sio_close(1), 0);
    EXPECT_LT(ports.sio_lstatus(1), 0);
    EXPECT_LT(ports.sio_close(1), 0);
    EXPECT_EQ(ports.sio_open(1), 0) << "reopens after a close";
}

TEST_F(TermiosPorts, SetsRawNineSixHundredEightNOneExclusively) {
    ASSERT_EQ(ports.sio_open(1), 0);
    ASSERT_EQ(ports.sio_ioctl(1, kBaud9600, kMode8N1), 0);
    EXPECT_LT(ports.sio_ioctl(1, 13, kMode8N1), 0);
    EXPECT_LT(ports.sio_ioctl(1, kBaud9600, 8), 0);
    EXPECT_LT(ports.sio_ioctl(5, kBaud9600, kMode8N1), 0);

    const int other = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (geteuid() != 0) {
        // Only a privileged process may open a tty held exclusively.
        EXPECT_LT(other, 0);
        EXPECT_EQ(errno, EBUSY);
        return;
    }
    ASSERT_GE(other, 0);
    termios tio{};
    ASSERT_EQ(tcgetattr(other, &tio), 0);
    ::close(other);
    EXPECT_EQ(cfgetospeed(&tio), B9600);
    EXPECT_EQ(cfgetispeed(&tio), B9600);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);
}

TEST_F(TermiosPorts, WritesReadsCountsAndFlushes) {
    ASSERT_EQ(ports.sio_open(1), 0);
    const std::uint8_t hello[] = {'h', 'e', '\r', '\n', 0x00, 0xFF};
    EXPECT_EQ(ports.sio_write(1, hello, 6), 6);
    EXPECT_EQ(pty.receive(6), std::string(reinterpret_cast<const char*>(hello), 6));

    EXPECT_EQ(ports.sio_getch(1), kSioNoData);
    std::uint8_t buffer[10] = {};
    EXPECT_EQ(ports.sio_read(1, buffer, 10), 0);

    pty.send(std::string("M\0\r", 3));
    ASSERT_TRUE(eventually([&] { return ports.sio_iqueue(1) == 3; }));
    EXPECT_EQ(ports.sio_getch(1), 'M');
    EXPECT_EQ(ports.sio_read(1, buffer, 10), 2);
    EXPECT_EQ(buffer[0], 0x00);
    EXPECT_EQ(buffer[1], '\r');
    EXPECT_EQ(ports.sio_iqueue(1), 0);

    pty.send("xyz");
    ASSERT_TRUE(eventually([&] { return ports.sio_iqueue(1) == 3; }));
    EXPECT_EQ(ports.sio_flush(1, kFlushBoth), 0);
    EXPECT_EQ(ports.sio_iqueue(1), 0);
    EXPECT_LT(ports.sio_flush(1, 3), 0);
}

TEST_F(TermiosPorts, VanishedDeviceAnswersNegativeButStaysToBeClosed) {
    ASSERT_EQ(ports.sio_open(1), 0);
    pty.close_master();
    const std::uint8_t byte = 0x55;
    std::uint8_t buffer[4];
    EXPECT_LT(ports.sio_iqueue(1), 0);
    EXPECT_LT(ports.sio_read(1, buffer, 4), 0);
    EXPECT_LT(ports.sio_getch(1), 0);
    EXPECT_LT(ports.sio_write(1, &byte, 1), 0);
    EXPECT_LT(ports.sio_flush(1, kFlushBoth), 0);
    EXPECT_GE(ports.sio_lstatus(1), 0) << "still open, so the link closes it";
    EXPECT_EQ(ports.sio_close(1), 0);
    // The device node goes with its master; another test running at the same time may be
    // given the same pty number at once, so only a node that is really gone is checked.
    if (::access(pty.slave_path().c_str(), F_OK) != 0) {
        EXPECT_LT(ports.sio_open(1), 0);
    }
}

// A terminal as a shell leaves it: cooked, echoing, 38400 bit/s; held open by the test as a
// shell holds its terminal, so its settings live on between the port's opens.
class TerminalSettings : public TermiosPorts {
protected:
    void SetUp() override {
        TermiosPorts::SetUp();
        keeper = ::open(pty.slave_path().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        ASSERT_GE(keeper, 0);
        termios tio{};
        ASSERT_EQ(tcgetattr(keeper, &tio), 0);
        tio.c_lflag |= ICANON | ECHO | ISIG;
        tio.c_iflag |= ICRNL | IXON;
        tio.c_oflag |= OPOST;
        tio.c_cc[VMIN] = 4;
        ASSERT_EQ(cfsetspeed(&tio, B38400), 0);
        ASSERT_EQ(tcsetattr(keeper, TCSANOW, &tio), 0);
        ASSERT_EQ(tcgetattr(keeper, &before), 0);
    }
    void TearDown() override { ::close(keeper); }

    // The terminal's settings now equal those it had before the port was opened.
    void expect_as_before(const char* after_what) {
        SCOPED_TRACE(after_what);
        termios now{};
        ASSERT_EQ(tcgetattr(keeper, &now), 0);
        EXPECT_EQ(now.c_iflag, before.c_iflag);
        EXPECT_EQ(now.c_oflag, before.c_oflag);
        EXPECT_EQ(now.c_cflag, before.c_cflag);
        EXPECT_EQ(now.c_lflag, before.c_lflag);
        EXPECT_EQ(cfgetospeed(&now), B38400);
        EXPECT_EQ(cfgetispeed(&now), B38400);
        for (int k = 0; k < NCCS; ++k) EXPECT_EQ(now.c_cc[k], before.c_cc[k]) << "c_cc " << k;
    }
    bool changed() {
        termios now{};
        return tcgetattr(keeper, &now) == 0 && cfgetospeed(&now) == B9600 &&
               (now.c_lflag & ECHO) == 0;
    }

    int keeper = -1;
    termios before{};
};

TEST_F(TerminalSettings, PutBackOnCloseAndWhenTheOwnerGoes) {
    ASSERT_EQ(ports.sio_open(1), 0);
    ASSERT_EQ(ports.sio_ioctl(1, kBaud9600, kMode8N1), 0);
    ASSERT_TRUE(changed());
    ASSERT_EQ(ports.sio_close(1), 0);
    expect_as_before("sio_close");

    // A transfer that fails leaves the port to whoever owns the ports: their end restores it.
    {
        TermiosSerialPorts owner(
            [this](int) { return std::optional<std::string>(pty.slave_path()); });
        ASSERT_EQ(owner.sio_open(1), 0);
        EXPECT_LT(owner.sio_ioctl(1, 13, kMode8N1), 0);
        ASSERT_TRUE(changed());
    }
    expect_as_before("an error, then the owner's end");
}

// SIGINT, SIGTERM or SIGHUP ending the process while the port is open: the handler puts the
// settings back before the process goes.
TEST_F(TerminalSettings, PutBackWhenASignalEndsTheProcess) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(sig, SIG_DFL);
            const int opened = ports.sio_open(1);
            const char ok = opened == 0 && changed() ? 'y' : 'n';
            (void)::write(ready[1], &ok, 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char ok = 0;
        ASSERT_EQ(::read(ready[0], &ok, 1), 1);
        ::close(ready[0]);
        EXPECT_EQ(ok, 'y') << "the child could not open the port";
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        expect_as_before("the signal");
    }
}

// While the program stops gracefully (a batch's Ctrl+C), a signal must not touch the port: the
// pager in progress is finished over the raw line, and the port gets its settings back when it
// is closed.  Only the third signal ends the process, and then the handler puts them back.
TEST_F(TerminalSettings, AskedToStopTheLineStaysRawUntilClosed) {
    struct Case {
        int signals;
        bool ends;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        SCOPED_TRACE(c.signals);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(SIGINT, SIG_DFL);
            fileio::GracefulStop graceful;
            bool ok = ports.sio_open(1) == 0;
            for (int k = 0; k < c.signals; ++k) ::raise(SIGINT);
            ok = ok && changed() && fileio::GracefulStop::requests() == c.signals;
            ok = ok && ports.sio_close(1) == 0;
            const char answer = ok ? 'y' : 'n';
            (void)::write(ready[1], &answer, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        char answer = 0;
        const ssize_t got = ::read(ready[0], &answer, 1);
        ::close(ready[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (c.ends) {
            EXPECT_EQ(got, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        } else {
            EXPECT_EQ(answer, 'y') << "the port changed under the transfer";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        expect_as_before(c.ends ? "the third signal" : "the close");
    }
}

}  // namespace
}  // namespace qrv47::testing
