#pragma once
// An advisory lock on a file between processes (flock), held from loading a file to saving
// it so that two programs editing the same table cannot lose one another's changes.

#include <chrono>
#include <string>

#include "fileio/fd.h"

namespace qrv47::fileio {

// What a program is told when another holds the file: "The [FILE] is in use by another
// program!" (the window's box, qrv47ctl's message and the batch's stop say it alike).
std::string in_use_message(const std::string& path);

class FileLock {
public:
    enum class Result {
        Locked,
        InUse,   // another process held the file for longer than the wait
        NoFile,  // nothing to lock: missing, not a regular file, or not openable
    };

    // How long a second program waits for the first before it says the file is in use.
    static constexpr std::chrono::milliseconds kWait{2000};

    FileLock() = default;
    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept = default;

    // Takes an exclusive lock on the file `path` names (links followed), waiting up to `wait`
    // while another holds it.  A lock already held is released first.
    Result acquire(const std::string& path, std::chrono::milliseconds wait = kWait);
    void release() { fd_.reset(); }
    bool held() const { return fd_.valid(); }

    // Whether the lock is on the file `path` names now.
    bool covers(const std::string& path) const;

    // Takes over an already locked descriptor: a save that published a new file under the
    // name moves the lock onto it, releasing the old one.
    void adopt(Fd locked) { fd_ = std::move(locked); }
    int fd() const { return fd_.get(); }

private:
    Fd fd_;
};

}  // namespace qrv47::fileio
