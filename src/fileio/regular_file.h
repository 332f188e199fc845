#pragma once
// Reading a file the operator named: only a regular file is read, and never more than a bound,
// so a directory, a device such as /dev/zero or a FIFO gives a message instead of an
// exception, endless memory or a hang.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qrv47::fileio {

struct FileRead {
    enum Outcome {
        Ok,
        Missing,     // no file of that name (a dangling link included)
        NotRegular,  // a directory, FIFO, device ...
        Unreadable,  // exists but opening or reading failed
        TooLarge,    // longer than the bound, with Bound::Refuse
    } outcome = Ok;
    std::vector<std::uint8_t> bytes;
    std::string error;  // why, for every outcome but Ok
};

enum class Bound {
    Refuse,     // a file longer than the limit is TooLarge
    FirstBytes  // only the first `limit` bytes are read; the rest is ignored
};

FileRead read_regular_file(const std::string& path, std::size_t limit, Bound bound);

}  // namespace qrv47::fileio
