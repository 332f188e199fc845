#include "fileio/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "fileio/fd.h"

namespace qrv47::fileio {

namespace {
FileRead failed(FileRead::Outcome outcome, std::string why) {
    FileRead r;
    r.outcome = outcome;
    r.error = std::move(why);
    return r;
}
}  // namespace

FileRead read_regular_file(const std::string& path, std::size_t limit, Bound bound) {
    // Looked at before opening, so that opening a device (a serial port, say) has no effect.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return failed(errno == ENOENT ? FileRead::Missing : FileRead::Unreadable, errno_text());
    if (!S_ISREG(st.st_mode)) return failed(FileRead::NotRegular, "not a regular file");
    // O_NONBLOCK: should the name be swapped for a FIFO between stat and open, open must not
    // wait for a writer; fstat below then refuses it.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid())
        return failed(errno == ENOENT ? FileRead::Missing : FileRead::Unreadable, errno_text());
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return failed(FileRead::NotRegular, "not a regular file");

    FileRead r;
    // One byte past the limit tells a file that is too long.  The size from fstat only sizes
    // the buffer: files under /proc say 0, and a file may grow while it is read.
    const std::size_t want = bound == Bound::Refuse ? limit + 1 : limit;
    std::size_t got = 0;
    r.bytes.resize(std::min<std::size_t>(want, static_cast<std::size_t>(st.st_size) + 1));
    for (;;) {
        std::size_t n = 0;
        if (!read_fully(fd.get(), r.bytes.data() + got, r.bytes.size() - got, n))
            return failed(FileRead::Unreadable, errno_text());
        got += n;
        if (got < r.bytes.size() || got == want) break;
        r.bytes.resize(std::min(want, r.bytes.size() * 2));
    }
    r.bytes.resize(got);
    if (got > limit)
        return failed(FileRead::TooLarge, "larger than " + std::to_string(limit) + " bytes");
    return r;
}

}  // namespace qrv47::fileio
