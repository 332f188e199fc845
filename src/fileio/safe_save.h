#pragma once
// Saving a file so that an interrupted or failed save never leaves a half-written file or a
// stray temporary behind, while the file keeps what makes it the same file: its owner, group
// and mode, its other hard links, and the bytes past what we write.
//
// The ordinary case writes a temporary beside the target and renames it over the target.  The
// temporary is unnamed (O_TMPFILE, linked in only when complete) where the filesystem allows;
// otherwise it carries a name of our own, is removed on SIGINT/SIGTERM/SIGHUP, and one left by
// a killed process is removed at the next save of the same file.
//
// The file is written in place instead when a replacement would change it into another file:
// it has several hard links, it belongs to another user, its group cannot be kept, or its
// folder does not let us create the temporary; and when its tail holds more data than is
// worth copying (holes are copied as holes and cost nothing).  A file we may not write is refused
// with the error writing it in place gives, even if its folder would let us replace it.

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/status.h"
#include "fileio/file_lock.h"

namespace qrv47::fileio {

enum class Tail {
    Keep,  // bytes an existing file has past the data stay (a table's tail)
    Drop,  // the file becomes exactly the data
};

struct SaveOptions {
    Tail tail = Tail::Keep;
    // Off only to exercise the named temporary that filesystems without O_TMPFILE get.
    bool unnamed_temp = true;
    // A kept tail with more data than this (holes do not count) is not copied into a
    // replacement: the file is written in place instead.
    std::uint64_t largest_tail_copied = 64u << 20;
    // A file for its user alone (fileio/private_file.h): created 0600, and a replacement
    // keeps only the owner's part of the old mode.
    bool private_file = false;
};

// Saves `size` bytes as the file `path` names.  A symbolic link is followed as the kernel
// follows it in a shared folder: not when it lies in a sticky, world-writable folder and
// belongs neither to the user nor to the folder's owner.  A link that leads to no file is
// refused rather than creating one wherever it points.  With `lock`, the lock ends up on the saved
// file, and a lock already held on the old file moves to a replacement before anyone else can open
// it.
Status save_file(const std::string& path, const std::uint8_t* data, std::size_t size,
                 const SaveOptions& options = {}, FileLock* lock = nullptr);

// Where a save of `path` writes: the path with every symbolic link followed, under the
// rules above.
Status follow_links(const std::string& path, std::string& target);

// Writes the entries of the folder `dir` to disk (fsync), so that a file created, linked or
// renamed into it survives a power cut.
Status sync_folder(const std::string& dir);

// The start of the names our temporaries for the file `base` get in its folder.
std::string temp_prefix(const std::string& base);

}  // namespace qrv47::fileio
