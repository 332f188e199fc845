#include "fileio/safe_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "fileio/pending_temps.h"
#include "fileio/private_file.h"
#include "fileio/sparse_copy.h"

namespace qrv47::fileio {

namespace {

struct Place {
    std::string path;  // the file itself, links followed
    std::string dir;
    std::string base;
};

Place place_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return {path, ".", path};
    return {path, slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string join(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// Removes temporaries of this file whose writer no longer runs (killed before it could clean
// up).  The writer's process id is part of the name, so a save running elsewhere keeps its own.
void remove_stale_temps(const Place& place) {
    const std::string prefix = temp_prefix(place.base);
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(place.dir.c_str()), ::closedir);
    if (!dir) return;
    const pid_t self = ::getpid();
    while (const dirent* e = ::readdir(dir.get())) {
        const char* name = e->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) continue;
        char* end = nullptr;
        const long pid = std::strtol(name + prefix.size(), &end, 10);
        if (pid <= 0 || *end != '-' || pid == self) continue;
        if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(dir.get()), name, 0);
    }
}

std::string random_suffix() {
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    const unsigned value = rd() ^ (counter.fetch_add(1) * 2654435761u);
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (unsigned v = value, i = 0; i < 6; ++i, v /= 36) s += digits[v % 36];
    return s;
}

std::string temp_name(const Place& place) {
    return join(place.dir,
                temp_prefix(place.base) + std::to_string(::getpid()) + "-" + random_suffix());
}

// Errors after which the file is still saved, written in place: the replacement is not ours
// to make, but the file itself may be written.
bool refused_by_folder_or_owner(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

class Replacement {
public:
    Replacement(const Place& place, const std::optional<struct stat>& existing,
                const SaveOptions& options)
        : place_(place), existing_(existing), options_(options) {}
    ~Replacement() { discard(); }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // False with `fall_back` set when writing in place should be tried instead.
    Status run(const std::uint8_t* data, std::size_t size, FileLock* lock, bool& fall_back);

private:
    Status create(bool& fall_back);
    Status keep_identity(bool& fall_back);
    Status copy_tail(std::size_t from, bool& fall_back);
    Status publish();
    Status fail(const std::string& why) {
        discard();
        return Status::error(why);
    }
    mode_t new_mode() const { return options_.private_file ? kPrivateFileMode : 0666; }
    void discard() {
        if (!named_.empty()) ::unlink(named_.c_str());
        pending_.reset();
        named_.clear();
        fd_.reset();
    }

    const Place& place_;
    const std::optional<struct stat>& existing_;
    const SaveOptions& options_;
    Fd fd_;
    std::string named_;  // the temporary's name while it has one
    std::optional<PendingTemp> pending_;
};

Status Replacement::create(bool& fall_back) {
    if (options_.unnamed_temp && ::access("/proc/self/fd", X_OK) == 0) {
        fd_ = Fd(::open(place_.dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, new_mode()));
        if (fd_.valid()) return Status::ok();
        if (refused_by_folder_or_owner(errno)) {
            fall_back = true;
            return Status::error(errno_text());
        }
        // Otherwise the filesystem has no unnamed files: name one.
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        named_ = temp_name(place_);
        // Registered before it exists, so no moment passes with a file nobody would remove.
        pending_.emplace(named_);
        fd_ = Fd(::open(named_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, new_mode()));
        if (fd_.valid()) return Status::ok();
        const int error = errno;
        pending_.reset();
        named_.clear();
        if (error == EEXIST) continue;
        fall_back = refused_by_folder_or_owner(error);
        return Status::error(std::strerror(error));
    }
    return Status::error("no free name for a temporary file");
}

Status Replacement::keep_identity(bool& fall_back) {
    if (!existing_) return Status::ok();
    const struct stat& old = *existing_;
    struct stat mine {};
    if (::fstat(fd_.get(), &mine) != 0) return fail(errno_text());
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
        ::fchown(fd_.get(), old.st_uid, old.st_gid) != 0) {
        const int error = errno;
        fall_back = refused_by_folder_or_owner(error);
        return fail(std::strerror(error));
    }
    // After chown, which clears set-id bits.
    const mode_t kept = options_.private_file ? old.st_mode & 0700 : old.st_mode & 07777;
    if (::fchmod(fd_.get(), kept) != 0) return fail(errno_text());
    return Status::ok();
}

Status Replacement::copy_tail(std::size_t from, bool& fall_back) {
    Fd in(::open(place_.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!in.valid()) {
        const int error = errno;
        fall_back = refused_by_folder_or_owner(error);  // a write-only file keeps its tail in place
        return fail(std::strerror(error));
    }
    // Holes stay holes, and the data goes through the kernel: a tail of gigabytes that is
    // mostly holes copies in moments and takes no more room than it did.
    if (!copy_sparse(in.get(), fd_.get(), static_cast<off_t>(from), existing_->st_size))
        return fail(errno_text());
    return Status::ok();
}

Status Replacement::publish() {
    if (named_.empty()) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
        // A new file appears complete under its name in one step.
        if (!existing_ &&
            ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, place_.path.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return Status::ok();
        if (!existing_ && errno != EEXIST) return fail(errno_text());
        // An existing file can only be replaced by a rename: give the finished file a name of
        // our own for that moment.
        for (int attempt = 0;; ++attempt) {
            named_ = temp_name(place_);
            pending_.emplace(named_);
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, named_.c_str(), AT_SYMLINK_FOLLOW) == 0)
                break;
            const int error = errno;
            pending_.reset();
            named_.clear();
            if (error != EEXIST || attempt == 100) return fail(std::strerror(error));
        }
    }
    if (::rename(named_.c_str(), place_.path.c_str()) != 0) return fail(errno_text());
    pending_.reset();
    named_.clear();
    return Status::ok();
}

Status Replacement::run(const std::uint8_t* data, std::size_t size, FileLock* lock,
                        bool& fall_back) {
    remove_stale_temps(place_);
    if (Status s = create(fall_back); !s) return s;
    if (Status s = keep_identity(fall_back); !s) return s;
    if (!write_fully(fd_.get(), data, size)) return fail(errno_text());
    if (options_.tail == Tail::Keep && existing_ && existing_->st_size > static_cast<off_t>(size)) {
        if (Status s = copy_tail(size, fall_back); !s) return s;
    }
    if (::fsync(fd_.get()) != 0) return fail(errno_text());
    // Locked before it is published, so that a process waiting for the old file finds the new
    // one taken as well.
    if (lock && ::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) return fail(errno_text());
    if (Status s = publish(); !s) return s;
    if (lock) lock->adopt(std::move(fd_));
    // The rename (or the link) is an entry in the folder: until the folder reaches the disk, a
    // power cut can bring back the old file, or no file at all.  The file is in place either
    // way, so a failure here is reported, not undone.
    if (Status s = sync_folder(place_.dir); !s)
        return Status::error("saved, but the folder could not be written to disk: " + s.message());
    return Status::ok();
}

Status write_in_place(int fd, const std::uint8_t* data, std::size_t size,
                      const SaveOptions& options, FileLock* lock, const std::string& path) {
    if (!write_fully(fd, data, size, 0)) return Status::error(errno_text());
    if (options.tail == Tail::Drop && ::ftruncate(fd, static_cast<off_t>(size)) != 0)
        return Status::error(errno_text());
    if (::fsync(fd) != 0) return Status::error(errno_text());
    if (lock && !lock->covers(path)) {
        Fd locked(::dup(fd));
        if (locked.valid() && ::flock(locked.get(), LOCK_EX | LOCK_NB) == 0)
            lock->adopt(std::move(locked));
    }
    return Status::ok();
}

}  // namespace

Status sync_folder(const std::string& dir) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder we may write but not read cannot be opened to sync it; nothing else could be
    // done about it, and the entry reaches the disk with the kernel's next write-back.
    if (!fd.valid())
        return errno == EACCES ? Status::ok() : Status::error(dir + ": " + errno_text());
    // EINVAL: a filesystem that has no sync for folders (some network ones) has nothing to do.
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return Status::error(dir + ": " + errno_text());
    return Status::ok();
}

std::string temp_prefix(const std::string& base) {
    return "." + base + ".qrv47-";
}

namespace {

// The kernel's rule for links in shared folders (fs.protected_symlinks), applied whatever the
// machine's setting: in a sticky folder anyone may write to (/tmp), a link is followed only
// when it belongs to the user following it or to the folder's owner.  Otherwise another user
// could point a name we are about to save at a file of ours, or of the victim's.
Status may_follow(const std::string& link, const struct stat& link_st) {
    struct stat dir {};
    if (::stat(place_of(link).dir.c_str(), &dir) != 0) return Status::error(errno_text());
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    if (!shared || link_st.st_uid == ::geteuid() || link_st.st_uid == dir.st_uid)
        return Status::ok();
    return Status::error("the symbolic link " + link +
                         " is in a shared folder and belongs to another user; it is not followed");
}

}  // namespace

namespace {

// Names still to walk, the next one last; each says whether a link's text gave it.
struct Step {
    std::string name;
    bool from_link;
};

void push_names(std::vector<Step>& todo, const std::string& path, bool from_link) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at <= path.size();) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        const std::string name = path.substr(at, slash - at);
        if (!name.empty() && name != ".") names.push_back(name);
        at = slash + 1;
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) todo.push_back({*it, from_link});
}

// The folder above `dir`, a path without links in it ("" is the current folder).
std::string parent_of(const std::string& dir) {
    if (dir == "/") return dir;
    if (dir.empty()) return "..";
    const auto slash = dir.find_last_of('/');
    const std::string last = slash == std::string::npos ? dir : dir.substr(slash + 1);
    if (last == "..") return dir + "/..";
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : dir.substr(0, slash);
}

}  // namespace

// Every name of the path is walked as the kernel walks it, so that a link anywhere in it, a
// folder's as much as the file's, is followed only under the shared-folder rule.
Status follow_links(const std::string& path, std::string& target) {
    if (path.empty()) return Status::error(std::strerror(ENOENT));
    std::vector<Step> todo;
    push_names(todo, path, false);
    std::string at = path[0] == '/' ? "/" : "";  // links followed so far
    int links = 0;
    while (!todo.empty()) {
        const Step step = todo.back();
        todo.pop_back();
        if (step.name == "..") {
            at = parent_of(at);
            continue;
        }
        const std::string p = at.empty() ? step.name : join(at, step.name);
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT || !todo.empty()) return Status::error(errno_text());
            // A link to nothing would create a file wherever it points: refused.
            if (step.from_link)
                return Status::error("the symbolic link " + path + " leads to " + p +
                                     ", which does not exist; no file is created there");
            target = p;  // missing: the save creates it here
            return Status::ok();
        }
        if (!S_ISLNK(st.st_mode)) {
            at = p;
            continue;
        }
        if (++links > 40) return Status::error(std::strerror(ELOOP));
        if (Status s = may_follow(p, st); !s) return s;
        char buf[PATH_MAX];
        const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
        if (n < 0) return Status::error(errno_text());
        if (static_cast<std::size_t>(n) >= sizeof buf)
            return Status::error(std::strerror(ENAMETOOLONG));
        const std::string link(buf, static_cast<std::size_t>(n));
        if (link.empty()) return Status::error(std::strerror(ENOENT));
        if (link[0] == '/') at = "/";
        push_names(todo, link, true);
    }
    target = at.empty() ? "." : at;
    return Status::ok();
}

Status save_file(const std::string& path, const std::uint8_t* data, std::size_t size,
                 const SaveOptions& options, FileLock* lock) {
    std::string target;
    if (Status s = follow_links(path, target); !s) return s;
    const Place place = place_of(target);

    std::optional<struct stat> existing;
    Fd in_place;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return Status::error("not a regular file");
        // The write an in-place save would make: if the file refuses it (read-only, someone
        // else's), that is the answer, whatever its folder would allow.
        // Not through a link: the links were followed above under the shared-folder rule,
        // and a link put in the file's place since then is not followed now.
        in_place =
            Fd(::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
        if (!in_place.valid()) {
            if (errno == ELOOP)
                return Status::error("the file became a symbolic link while saving");
            return Status::error(errno_text());
        }
        if (::fstat(in_place.get(), &st) != 0 || !S_ISREG(st.st_mode))
            return Status::error("not a regular file");
        existing = st;
    } else if (errno != ENOENT) {
        return Status::error(errno_text());
    }

    // A replacement would split hard links apart, or hand another user's file to us.
    bool keep_inode =
        existing && (st.st_nlink > 1 || (st.st_uid != ::geteuid() && ::geteuid() != 0));
    // A tail holding more data than is worth copying for the sake of one kilobyte is not
    // copied at all: the data is written in place, and the save is quick wherever it runs.
    if (existing && !keep_inode && options.tail == Tail::Keep &&
        st.st_size > static_cast<off_t>(size)) {
        const off_t tail_data = data_bytes(in_place.get(), static_cast<off_t>(size), st.st_size);
        if (tail_data < 0) return Status::error(errno_text());
        keep_inode = static_cast<std::uint64_t>(tail_data) > options.largest_tail_copied;
    }
    if (!keep_inode) {
        bool fall_back = false;
        Status s = Replacement(place, existing, options).run(data, size, lock, fall_back);
        if (s || !existing || !fall_back) return s;
    }
    return write_in_place(in_place.get(), data, size, options, lock, target);
}

}  // namespace qrv47::fileio
