#include "fileio/file_stamp.h"

#include "fileio/regular_file.h"

namespace qrv47::fileio {

namespace {
// Far more than any table; of a larger file the first megabyte is compared.
constexpr std::size_t kStampLimit = 1 << 20;
}  // namespace

FileStamp stamp_file(const std::string& path) {
    FileStamp s;
    const FileRead r = read_regular_file(path, kStampLimit, Bound::FirstBytes);
    if (r.outcome != FileRead::Ok) return s;
    s.exists = true;
    s.size = r.bytes.size();
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : r.bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    s.hash = h;
    return s;
}

}  // namespace qrv47::fileio
