#include "fileio/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <thread>

namespace qrv47::fileio {

namespace {
bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

Fd open_for_lock(const std::string& path) {
    // A lock needs only a descriptor: read access is enough, write access will do.
    for (int mode : {O_RDONLY, O_WRONLY}) {
        Fd fd(::open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (fd.valid()) return fd;
        if (errno != EACCES) break;
    }
    return Fd();
}
}  // namespace

std::string in_use_message(const std::string& path) {
    return "The [" + path + "] is in use by another program!";
}

FileLock::Result FileLock::acquire(const std::string& path, std::chrono::milliseconds wait) {
    release();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Result::NoFile;
        Fd fd = open_for_lock(path);
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return Result::NoFile;
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
            // The holder may have replaced the file while we waited: the lock must be on the
            // file the name gives now, or it guards nothing.
            struct stat now {};
            if (::stat(path.c_str(), &now) == 0 && same_file(now, st)) {
                fd_ = std::move(fd);
                return Result::Locked;
            }
            continue;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) return Result::NoFile;
        if (std::chrono::steady_clock::now() >= deadline) return Result::InUse;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool FileLock::covers(const std::string& path) const {
    if (!held()) return false;
    struct stat mine {
    }, named{};
    return ::fstat(fd_.get(), &mine) == 0 && ::stat(path.c_str(), &named) == 0 &&
           same_file(mine, named);
}

}  // namespace qrv47::fileio
