#include "link/serial/termios_serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "fileio/pending_temps.h"

namespace qrv47 {

namespace {
// How long sio_write waits for room in a full output buffer before giving up.  At 9600 bit/s
// the kernel's buffer drains far faster; a buffer still full after this is a stuck device.
constexpr int kWriteRoomTimeoutMs = 2000;

bool means_device_gone(int error_number) {
    return error_number == EIO || error_number == ENXIO || error_number == ENODEV;
}

// 9600 bit/s is the only speed the board talks; sio_ioctl refuses any other code.
bool set_line(int fd, int mode) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0) return false;
    cfmakeraw(&tio);
    // cfmakeraw leaves VMIN 1, VTIME 0: with O_NONBLOCK an empty read answers EAGAIN, so a
    // read of 0 bytes can only mean the tty was hung up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    tio.c_cflag |= kSizes[mode & 3] | CLOCAL | CREAD;
    if (mode & 4) tio.c_cflag |= CSTOPB;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (cfsetispeed(&tio, B9600) != 0 || cfsetospeed(&tio, B9600) != 0) return false;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}
}  // namespace

TermiosSerialPorts::TermiosSerialPorts(PortResolver resolver) : resolver_(std::move(resolver)) {}

TermiosSerialPorts::~TermiosSerialPorts() {
    while (!open_.empty()) (void)sio_close(open_.begin()->first);
}

int TermiosSerialPorts::fd_of(int port) const {
    auto it = open_.find(port);
    return it == open_.end() ? -1 : it->second.fd;
}

int TermiosSerialPorts::fail(int result, const std::string& what, int error_number) {
    last_error_ = what + (error_number != 0 ? std::string(": ") + std::strerror(error_number) : "");
    if (result == kSioFailed && means_device_gone(error_number)) return kSioDeviceGone;
    return result;
}

bool TermiosSerialPorts::hung_up(int fd) const {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) < 0) return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

int TermiosSerialPorts::sio_open(int port) {
    if (fd_of(port) >= 0)
        return fail(kSioOpenFailed, "COM" + std::to_string(port) + " is already open", 0);
    const std::optional<std::string> path = resolver_ ? resolver_(port) : std::nullopt;
    if (!path) return fail(kSioOpenFailed, "no device for COM" + std::to_string(port), 0);

    const int fd = ::open(path->c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(kSioOpenFailed, "cannot open " + *path, errno);
    // Exclusive, so a second program cannot interleave its bytes with a transfer.
    if (ioctl(fd, TIOCEXCL) != 0) {
        const int e = errno;
        ::close(fd);
        return fail(kSioOpenFailed, "cannot lock " + *path, e);
    }
    // What the port was, to put back on every way out; a tty that has no settings is no
    // serial port.
    OpenPort open;
    open.fd = fd;
    if (tcgetattr(fd, &open.saved) != 0) {
        const int e = errno;
        (void)ioctl(fd, TIOCNXCL);
        ::close(fd);
        return fail(kSioOpenFailed, *path + " is not a serial port", e);
    }
    open.on_signal = std::make_unique<fileio::PendingTermios>(fd, open.saved);
    // Raw from the first moment: a tty in its default cooked mode would echo the board's
    // answer straight back to it.
    if (!set_line(fd, kMode8N1)) {
        const int e = errno;
        (void)tcsetattr(fd, TCSANOW, &open.saved);
        open.on_signal.reset();
        (void)ioctl(fd, TIOCNXCL);
        ::close(fd);
        return fail(kSioOpenFailed, *path + " is not a serial port", e);
    }
    open_[port] = std::move(open);
    return 0;
}

int TermiosSerialPorts::sio_ioctl(int port, int baud, int mode) {
    const int fd = fd_of(port);
    if (fd < 0) return fail(kSioNotOpen, "ioctl on a closed port", 0);
    if (baud != kBaud9600 || (mode & ~7) != 0)
        return fail(kSioBadParameter, "unsupported line settings", 0);
    if (!set_line(fd, mode)) return fail(kSioFailed, "cannot set line", errno);
    return 0;
}

int TermiosSerialPorts::sio_flush(int port, int func) {
    const int fd = fd_of(port);
    if (fd < 0) return fail(kSioNotOpen, "flush on a closed port", 0);
    static const int kQueues[] = {TCIFLUSH, TCOFLUSH, TCIOFLUSH};
    if (func < 0 || func > 2) return fail(kSioBadParameter, "bad flush selector", 0);
    if (tcflush(fd, kQueues[func]) != 0) return fail(kSioFailed, "flush", errno);
    return 0;
}

int TermiosSerialPorts::sio_write(int port, const std::uint8_t* bytes, int count) {
    const int fd = fd_of(port);
    if (fd < 0) return fail(kSioNotOpen, "write on a closed port", 0);
    if (count < 0 || (count > 0 && bytes == nullptr)) return fail(kSioBadParameter, "bad write", 0);
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, static_cast<std::size_t>(count - done));
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd p{fd, POLLOUT, 0};
            const int ready = poll(&p, 1, kWriteRoomTimeoutMs);
            if (ready > 0 && (p.revents & POLLOUT) != 0) continue;
            if (ready > 0) return fail(kSioDeviceGone, "device hung up during write", 0);
            if (ready == 0) return fail(kSioFailed, "output buffer stays full", 0);
            if (errno == EINTR) continue;
        }
        return fail(kSioFailed, "write", errno);
    }
    return done;
}

int TermiosSerialPorts::sio_read(int port, std::uint8_t* buffer, int count) {
    const int fd = fd_of(port);
    if (fd < 0) return fail(kSioNotOpen, "read on a closed port", 0);
    if (count < 0 || (count > 0 && buffer == nullptr)) return fail(kSioBadParameter, "bad read", 0);
    if (count == 0) return 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, static_cast<std::size_t>(count));
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return fail(kSioDeviceGone, "device hung up", 0);
        if (errno == EINTR) continue;
        if (errno == EAGAIN) return 0;
        return fail(kSioFailed, "read", errno);
    }
}

int TermiosSerialPorts::sio_getch(int port) {
    std::uint8_t byte = 0;
    const int n = sio_read(port, &byte, 1);
    if (n < 0) return n;
    return n == 0 ? kSioNoData : byte;
}

int TermiosSerialPorts::sio_iqueue(int port) {
    const int fd = fd_of(port);
    if (fd < 0) return fail(kSioNotOpen, "iqueue on a closed port", 0);
    if (hung_up(fd)) return fail(kSioDeviceGone, "device hung up", 0);
    int waiting = 0;
    if (ioctl(fd, FIONREAD, &waiting) != 0) return fail(kSioFailed, "FIONREAD", errno);
    return waiting;
}

int TermiosSerialPorts::sio_lstatus(int port) {
    const int fd = fd_of(port);
    if (fd < 0) return kSioNotOpen;
    // A port whose device has gone is still open here and must still be closed, so only
    // the modem lines are asked; a tty without them (a pty) reports none.
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) != 0) return 0;
    return ((lines & TIOCM_CTS) ? 1 : 0) | ((lines & TIOCM_DSR) ? 2 : 0) |
           ((lines & TIOCM_RI) ? 4 : 0) | ((lines & TIOCM_CD) ? 8 : 0);
}

int TermiosSerialPorts::sio_close(int port) {
    auto it = open_.find(port);
    if (it == open_.end()) return fail(kSioNotOpen, "close of a closed port", 0);
    const int fd = it->second.fd;
    // Put back at once: waiting for the output to drain could wait for ever on a device that
    // no longer reads.  A device that has gone refuses, and has nothing left to restore.
    (void)tcsetattr(fd, TCSANOW, &it->second.saved);
    open_.erase(it);
    // The exclusive flag would otherwise outlive us on a tty that someone else holds open.
    (void)ioctl(fd, TIOCNXCL);
    if (::close(fd) != 0 && errno != EINTR) return fail(kSioFailed, "close", errno);
    return 0;
}

}  // namespace qrv47
