/*
 * Turns an errno from opening a programmer port into a reason and a mend worded for the parallel
 * or the serial link. owning_group reads the group of the device node, so the permission mend can
 * name the real group. text() joins device, reason and mend, adding the dash only when there is a
 * mend.
 */
#include "link/port_problem.h"

#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace qrv47 {

std::string owning_group(const std::string& device) {
    struct stat st {};
    // A failed stat or an unknown gid gives an empty name, and explain_port_error then falls back
    // to the link's usual group.
    if (::stat(device.c_str(), &st) != 0) return {};
    if (const group* g = ::getgrgid(st.st_gid)) return g->gr_name;
    return {};
}

std::string PortProblem::text() const {
    // Without a mend, as for an errno not listed below, the text is just "device: reason".
    return device + ": " + reason + (mend.empty() ? "" : " \xE2\x80\x94 " + mend);
}

PortProblem explain_port_error(LinkType link, const std::string& device, int error_number,
                               const std::string& group) {
    const bool lpt = link == LinkType::Lpt;
    PortProblem p;
    p.device = device;
    switch (error_number) {
        case ENOENT:
            p.reason = "no such device";
            p.mend = lpt ? "load the parallel-port drivers (sudo modprobe parport_pc ppdev) and "
                           "check ls /dev/parport*"
                         : "plug the programmer board in and check ls /dev/ttyUSB* /dev/ttyACM*";
            break;
        case EACCES:
        case EPERM: {
            // An empty or "root" group falls back to lp for the parallel link and dialout for the
            // serial one. A node owned by group uucp gives "sudo adduser $USER uucp".
            const std::string g = !group.empty() && group != "root" ? group
                                  : lpt                             ? "lp"
                                                                    : "dialout";
            p.reason = "permission denied";
            p.mend =
                "add yourself to group " + g + " (sudo adduser $USER " + g + "), then log in again";
            break;
        }
        case EBUSY:
            p.reason = "busy, held by another program";
            p.mend = "close that program (fuser -v " + device + " names it)";
            break;
        case ENOTTY:
        case EINVAL:
            p.reason = lpt ? "not a parallel port device" : "not a serial port";
            p.mend = lpt ? "name a /dev/parportN device"
                         : "name the board's /dev/ttyUSBn or /dev/ttyACMn";
            break;
        case ENXIO:
        case ENODEV:
            p.reason = "no device behind it";
            p.mend = lpt ? "check the port is enabled in the BIOS and its driver is loaded"
                         : "plug the programmer board in again";
            break;
        default:
            // Unlisted errnos keep the system's text as the reason and get no mend.
            p.reason = std::strerror(error_number);
            break;
    }
    return p;
}

}  // namespace qrv47
