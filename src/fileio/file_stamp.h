#pragma once
// What a file held when a program last read or wrote it, so that a save can tell whether
// another program has changed the file since.  The contents decide: a file rewritten with the
// same bytes (a save that changed nothing, a touch) has not changed.

#include <cstdint>
#include <string>

namespace qrv47::fileio {

struct FileStamp {
    bool exists = false;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;  // of the contents (FNV-1a)
    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.exists == b.exists && a.size == b.size && a.hash == b.hash;
    }
    friend bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }
};

// The file as it is now; a file that cannot be read counts as missing.
FileStamp stamp_file(const std::string& path);

}  // namespace qrv47::fileio
