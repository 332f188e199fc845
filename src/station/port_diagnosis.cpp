/*
 * Tries a programmer port the way the link would open it, then gives it straight back. Any failing
 * system call's errno becomes a PortProblem through explain_port_error, together with the group
 * that owns the device. problems_text gathers such problems under a heading chosen by the link
 * type.
 */
#include "station/port_diagnosis.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace qrv47::station {

namespace {

PortProblem from_errno(LinkType link, const std::string& device, int error_number) {
    return explain_port_error(link, device, error_number, owning_group(device));
}

}  // namespace

std::optional<PortProblem> diagnose_port(LinkType link, const std::string& device) {
    // A serial port is opened non-blocking and without becoming the controlling terminal. A
    // parallel port gets neither flag.
    const int flags =
        link == LinkType::Lpt ? O_RDWR | O_CLOEXEC : O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const int fd = ::open(device.c_str(), flags);
    if (fd < 0) return from_errno(link, device, errno);
    int error = 0;
    if (link == LinkType::Lpt) {
        // A claim that succeeds is released at once, so the check leaves the port as it found it.
        if (::ioctl(fd, PPCLAIM) != 0)
            error = errno;
        else
            (void)::ioctl(fd, PPRELEASE);
    } else {
        termios tio{};
        // A device that is not a terminal fails tcgetattr. Otherwise exclusive mode is set and
        // then cleared again, and only the setting's failure counts.
        if (::tcgetattr(fd, &tio) != 0)
            error = errno;
        else if (::ioctl(fd, TIOCEXCL) != 0)
            error = errno;
        else
            (void)::ioctl(fd, TIOCNXCL);
    }
    ::close(fd);
    if (error == 0) return std::nullopt;
    return from_errno(link, device, error);
}

std::string problems_text(LinkType link, const std::vector<PortProblem>& problems) {
    if (problems.empty()) return {};
    std::string text = link == LinkType::Lpt ? "The parallel port could not be used:"
                                             : "The serial port could not be used:";
    for (const PortProblem& p : problems) text += "\n" + p.text();
    return text;
}

}  // namespace qrv47::station
