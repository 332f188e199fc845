#include "fileio/sparse_copy.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "fileio/fd.h"

namespace qrv47::fileio {

namespace {

// The next stretch of data at or after `at` (before `end`): false at the end (no more data),
// or on error with `failed` set.
bool next_data(int fd, off_t at, off_t end, off_t& start, off_t& stop, bool& failed) {
    failed = false;
    if (at >= end) return false;
    start = ::lseek(fd, at, SEEK_DATA);
    if (start < 0) {
        if (errno == ENXIO) return false;  // only a hole is left
        if (errno != EINVAL && errno != EOPNOTSUPP) {
            failed = true;
            return false;
        }
        // The filesystem cannot tell holes: everything is data.
        start = at;
        stop = end;
        return true;
    }
    if (start >= end) return false;
    stop = ::lseek(fd, start, SEEK_HOLE);
    if (stop < 0) {
        failed = true;
        return false;
    }
    if (stop > end) stop = end;
    return true;
}

bool copy_by_hand(int in, int out, off_t at, off_t stop) {
    std::vector<std::uint8_t> buffer(256 * 1024);
    while (at < stop) {
        const auto want =
            static_cast<std::size_t>(std::min<off_t>(stop - at, static_cast<off_t>(buffer.size())));
        const ssize_t got = ::pread(in, buffer.data(), want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;  // the file got shorter: nothing more to copy
        if (!write_fully(out, buffer.data(), static_cast<std::size_t>(got), at)) return false;
        at += got;
    }
    return true;
}

bool copy_data(int in, int out, off_t at, off_t stop) {
    while (at < stop) {
        loff_t in_at = at, out_at = at;
        const ssize_t n =
            ::copy_file_range(in, &in_at, out, &out_at, static_cast<std::size_t>(stop - at), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Not between these files or on this system: read and write instead.
            if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
                return copy_by_hand(in, out, at, stop);
            return false;
        }
        if (n == 0) return true;
        at += n;
    }
    return true;
}

}  // namespace

off_t data_bytes(int fd, off_t from, off_t end) {
    off_t total = 0, start = 0, stop = 0;
    bool failed = false;
    for (off_t at = from; next_data(fd, at, end, start, stop, failed); at = stop)
        total += stop - start;
    return failed ? -1 : total;
}

bool copy_sparse(int in, int out, off_t from, off_t end) {
    off_t start = 0, stop = 0;
    bool failed = false;
    for (off_t at = from; next_data(in, at, end, start, stop, failed); at = stop)
        if (!copy_data(in, out, start, stop)) return false;
    if (failed) return false;
    // A hole at the end has no data to write: the length makes it.
    return ::ftruncate(out, end) == 0;
}

}  // namespace qrv47::fileio
