/*
 * Wrappers over POSIX close, read, write and pwrite. Fd::reset closes only a descriptor it holds.
 * The loops retry EINTR and go on after short transfers.
 */
#include "fileio/fd.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qrv47::fileio {

void Fd::reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

std::string errno_text() {
    return std::strerror(errno);
}

bool read_fully(int fd, std::uint8_t* out, std::size_t want, std::size_t& got) {
    got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, out + got, want - got);
        // End of file ends the read with true. The caller compares `got` with `want` to see it.
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_fully(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n =
            offset < 0 ? ::write(fd, data + done, size - done)
                       : ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace qrv47::fileio
