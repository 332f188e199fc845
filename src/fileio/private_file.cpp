/*
 * Makes and checks folders and files meant for one user. own_private_folder creates each prefix of
 * the path with mode 0700, then sets the final folder to exactly 0700 when the user owns it.
 * check_named_folder refuses only folders anyone may write. open_private adds O_CLOEXEC and a
 * creation mode of 0600.
 */
#include "fileio/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qrv47::fileio {

Status own_private_folder(const std::string& dir) {
    // The search starts at index 1 so a leading slash gives no empty prefix. For "/home/u/app" it
    // makes "/home", then "/home/u", then "/home/u/app", and EEXIST is ignored.
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = slash == std::string::npos ? dir : dir.substr(0, slash);
        // A prefix ending in a slash comes from doubled slashes and is skipped. For "a//b" it
        // tries "a", skips "a/", then tries "a//b".
        if (!part.empty() && part.back() != '/' && ::mkdir(part.c_str(), kPrivateFolderMode) != 0 &&
            errno != EEXIST)
            return Status::error(std::strerror(errno));
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return Status::error(std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return Status::error("it is not a folder");
    // All mode bits, setuid and sticky included, must equal 0700. Anything else is changed or
    // refused.
    if ((st.st_mode & 07777) == kPrivateFolderMode) return Status::ok();
    // Only a folder of the effective user is chmodded. Another user's folder whose mode differs is
    // refused, not changed.
    if (st.st_uid != ::geteuid())
        return Status::error("it belongs to another user and lets others in");
    if (::chmod(dir.c_str(), kPrivateFolderMode) != 0)
        return Status::error(std::string("it cannot be made private: ") + std::strerror(errno));
    return Status::ok();
}

Status check_named_folder(const std::string& dir, const std::string& what) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Status::ok();
    if (st.st_mode & S_IWOTH)
        return Status::error(what + " " + dir +
                             " can be written by every user, who could put a file of theirs "
                             "where this one goes: name a folder of your own");
    return Status::ok();
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "a.txt" gives ".", "/x" gives "/", and "d/a" gives "d".
    return slash == 0 ? "/" : path.substr(0, slash);
}

Fd open_private(const std::string& path, int flags) {
    return Fd(::open(path.c_str(), flags | O_CLOEXEC, kPrivateFileMode));
}

}  // namespace qrv47::fileio
