#include "link/ppdev/ppdev_port_io.h"

#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "link/port_problem.h"

namespace qrv47 {

namespace {

std::string errno_text(int error) {
    return std::strerror(error);
}

// "/dev/parport0: permission denied — add yourself to group lp ...".
std::string problem(const std::string& device, int error) {
    return explain_port_error(LinkType::Lpt, device, error, owning_group(device)).text();
}

int open_device(const std::string& device) {
    return ::open(device.c_str(), O_RDWR | O_CLOEXEC);
}

}  // namespace

PpdevPortIo::~PpdevPortIo() {
    // The bus closes the port itself and reports a failure there; this only keeps an early
    // exit from leaving the port claimed.  There is no one left to tell but stderr.
    if (is_open()) {
        const Status closed = close();
        if (!closed) std::cerr << "qrv47: " << closed.message() << '\n';
    }
}

PortOpenResult PpdevPortIo::open(std::uint16_t base) {
    if (is_open()) {
        const Status closed = close();
        if (!closed) return PortOpenResult::refused(closed.message());
    }

    std::string device = device_override_;
    if (device.empty()) {
        const ParportLookup lookup = find_parport_device(paths_, base);
        if (!lookup.found()) return PortOpenResult::no_port(lookup.why_not);
        device = lookup.device;
    }

    PortOpenResult claimed = claim(device);
    if (!claimed.ok()) return claimed;
    base_ = base;
    device_ = device;
    return claimed;
}

PortOpenResult PpdevPortIo::claim(const std::string& device) {
    int fd = open_device(device);
    if (fd < 0) {
        const int error = errno;
        switch (error) {
            case EACCES:
            case EPERM:
            case EBUSY:
                return PortOpenResult::refused(problem(device, error));
            case ENOENT:
                // A device the technician named is worth a word; a looked-up one is not there.
                if (!device_override_.empty())
                    return PortOpenResult::refused(problem(device, error));
                return PortOpenResult::refused(
                    device +
                    " does not exist although the kernel knows the port; "
                    "is the ppdev module loaded (modprobe ppdev)?");
            case ENXIO:
            case ENODEV:
                return PortOpenResult::no_port(device + " has no parallel port behind it (" +
                                               errno_text(error) + ")");
            default:
                return PortOpenResult::refused("cannot open " + device + ": " + errno_text(error));
        }
    }

    // Exclusive first: nothing else may touch the lines mid-transfer.  A failed exclusive
    // registration leaves the request attached to the open file, so the shared claim needs a
    // fresh one.
    if (::ioctl(fd, PPEXCL) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == ENOTTY || error == EBUSY)
            return PortOpenResult::refused(problem(device, error));
        return PortOpenResult::refused("PPEXCL on " + device + " failed: " + errno_text(error));
    }
    if (::ioctl(fd, PPCLAIM) != 0) {
        const int exclusive_error = errno;
        ::close(fd);
        if (exclusive_error == ENOTTY)
            return PortOpenResult::refused(problem(device, exclusive_error));
        // Typically another driver (lp) is attached to the port: share it.  A shared claim
        // waits while that driver is busy, e.g. printing.
        fd = open_device(device);
        if (fd < 0)
            return PortOpenResult::refused("cannot reopen " + device + ": " + errno_text(errno));
        if (::ioctl(fd, PPCLAIM) != 0) {
            const int shared_error = errno;
            ::close(fd);
            if (shared_error == EBUSY) return PortOpenResult::refused(problem(device, EBUSY));
            return PortOpenResult::refused("cannot claim " + device +
                                           ": exclusive claim: " + errno_text(exclusive_error) +
                                           "; shared claim: " + errno_text(shared_error));
        }
    }

    fd_ = fd;
    device_ = device;
    Status saved = ioctl_byte(PPRDATA, "PPRDATA", saved_data_);
    if (saved) saved = ioctl_byte(PPRCONTROL, "PPRCONTROL", saved_control_);
    if (!saved) {
        std::string why = saved.message();
        if (::ioctl(fd_, PPRELEASE) != 0) why += "; PPRELEASE failed: " + errno_text(errno);
        ::close(fd_);
        fd_ = -1;
        return PortOpenResult::refused(why);
    }
    return PortOpenResult::opened();
}

Status PpdevPortIo::close() {
    if (!is_open()) return Status::ok();
    std::string failures;
    auto note = [&failures](const std::string& what) {
        failures += (failures.empty() ? "" : "; ") + what;
    };
    // Put back what the port showed before we took it, so a printer driver finds it as it
    // left it.
    std::uint8_t data = saved_data_;
    std::uint8_t control = saved_control_;
    if (::ioctl(fd_, PPWDATA, &data) != 0) note("PPWDATA failed: " + errno_text(errno));
    if (::ioctl(fd_, PPWCONTROL, &control) != 0) note("PPWCONTROL failed: " + errno_text(errno));
    if (::ioctl(fd_, PPRELEASE) != 0) note("PPRELEASE failed: " + errno_text(errno));
    if (::close(fd_) != 0) note("close failed: " + errno_text(errno));
    fd_ = -1;
    if (failures.empty()) return Status::ok();
    return Status::error("releasing " + device_ + ": " + failures);
}

Status PpdevPortIo::ioctl_byte(unsigned long request, const char* name, std::uint8_t& value) {
    unsigned char byte = value;
    if (::ioctl(fd_, request, &byte) != 0)
        return Status::error(std::string(name) + " on " + device_ +
                             " failed: " + errno_text(errno));
    value = byte;
    return Status::ok();
}

Status PpdevPortIo::write(std::uint16_t address, std::uint8_t value) {
    if (!is_open()) return Status::error("the parallel port is not open");
    if (address != base_)
        return Status::error("cannot write " + port_address_text(address) +
                             ": only the data register " + port_address_text(base_) + " is driven");
    return ioctl_byte(PPWDATA, "PPWDATA", value);
}

Status PpdevPortIo::read(std::uint16_t address, std::uint8_t& value) {
    if (!is_open()) return Status::error("the parallel port is not open");
    if (address == base_) return ioctl_byte(PPRDATA, "PPRDATA", value);
    if (address == base_ + 1) return ioctl_byte(PPRSTATUS, "PPRSTATUS", value);
    if (address == base_ + 2) return ioctl_byte(PPRCONTROL, "PPRCONTROL", value);
    return Status::error("cannot read " + port_address_text(address) + ": not a register of the " +
                         "port at " + port_address_text(base_));
}

}  // namespace qrv47
