/*
 * Decides whether a path may receive the batch's appended records. A missing file passes. An
 * existing one has to be a regular file both at stat() and again at fstat() on a non-blocking
 * descriptor. It is refused when its bytes at the table model offset read "QRV47", unless it
 * begins with own_header.
 */
#include "station/bookkeeping_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fileio/fd.h"
#include "tablefile/table_file.h"

namespace qrv47::station {

namespace {

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string refused(const std::string& path, const std::string& role, const std::string& why) {
    return path + " is " + why + ", not a " + role + " file; name an ordinary file for the " + role;
}

}  // namespace

Status check_bookkeeping_path(const std::string& path, const std::string& role,
                              const std::string& own_header) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // ENOENT alone passes, since the writer creates the file; other stat failures are
        // reported.
        if (errno == ENOENT) return Status::ok();
        return Status::error(path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) return Status::error(refused(path, role, kind_of(st.st_mode)));

    // Non-blocking, so that a file swapped for a FIFO since the stat cannot hang the open.
    fileio::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        // An unreadable file is for the writer to judge; it says why when it opens it.
        return Status::ok();
    }
    // The re-check on the open descriptor catches a file swapped in between stat() and open().
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return Status::error(refused(path, role, kind_of(st.st_mode)));
    // Only enough bytes to reach the five marker bytes are read, and a shorter file cannot count
    // as a table.
    constexpr std::size_t kModelEnd = kTableModelOffset + 5;
    std::vector<std::uint8_t> head(kModelEnd);
    std::size_t got = 0;
    if (!fileio::read_fully(fd.get(), head.data(), head.size(), got))
        return Status::error(path + ": " + fileio::errno_text());
    head.resize(got);
    // An empty own_header never matches, so every file carrying the marker is refused.
    const bool own = !own_header.empty() && got >= own_header.size() &&
                     std::equal(own_header.begin(), own_header.end(), head.begin());
    const bool table =
        got == kModelEnd && std::memcmp(head.data() + kTableModelOffset, "QRV47", 5) == 0;
    if (table && !own) return Status::error(refused(path, role, "a table file"));
    return Status::ok();
}

}  // namespace qrv47::station
