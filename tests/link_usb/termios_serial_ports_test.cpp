// The termios serial backend, over pseudo-terminals.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string>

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
    if (::access(pty.slave_path().c_str(), F_OK) != 0) EXPECT_LT(ports.sio_open(1), 0);
}

}  // namespace
}  // namespace qrv47::testing
