#pragma once
// Serial ports on Linux through termios.
//
// A port number is turned into its device path by the resolver (the serial-port directory
// that also fills the registry's port list).  Ports are opened exclusively, raw and
// non-blocking: the link polls, it never blocks in a read.  A device that vanishes while
// open (USB adapter unplugged) makes the kernel hang the tty up; every later call then
// answers kSioDeviceGone.
//
// A port's settings are saved when it is opened and put back when it is closed, whichever
// way it is closed: sio_close, the destructor, a failed open, or SIGINT/SIGTERM/SIGHUP ending
// the process.  A terminal given as the port (--port /dev/tty) is left as it was found.

#include <termios.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "link/serial/serial_ports.h"

namespace qrv47 {

namespace fileio {
class PendingTermios;
}

class TermiosSerialPorts : public SerialPorts {
public:
    using PortResolver = std::function<std::optional<std::string>(int port)>;

    explicit TermiosSerialPorts(PortResolver resolver);
    ~TermiosSerialPorts() override;
    TermiosSerialPorts(const TermiosSerialPorts&) = delete;
    TermiosSerialPorts& operator=(const TermiosSerialPorts&) = delete;

    int sio_open(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flush(int port, int func) override;
    int sio_write(int port, const std::uint8_t* bytes, int count) override;
    int sio_read(int port, std::uint8_t* buffer, int count) override;
    int sio_getch(int port) override;
    int sio_iqueue(int port) override;
    int sio_lstatus(int port) override;
    int sio_close(int port) override;

    // Why the last failing call failed, for diagnostics ("" when nothing failed yet).
    const std::string& last_error() const { return last_error_; }

private:
    struct OpenPort {
        int fd = -1;
        termios saved{};  // the settings the port had when opened
        std::unique_ptr<fileio::PendingTermios> on_signal;
    };

    int fd_of(int port) const;
    int fail(int result, const std::string& what, int error_number);
    bool hung_up(int fd) const;

    PortResolver resolver_;
    std::map<int, OpenPort> open_;  // by port number
    std::string last_error_;
};

}  // namespace qrv47
