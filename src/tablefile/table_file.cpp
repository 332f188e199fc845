#include "tablefile/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qrv47 {

namespace {

std::string errno_text() { return std::strerror(errno); }

// Reads up to `want` bytes, retrying short reads and interrupts.
bool read_fully(int fd, std::uint8_t* out, std::size_t want, std::size_t& got) {
    got = 0;
    while (got < want) {
        const ssize_t n = ::read(fd, out + got, want - got);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

bool write_fully(int fd, const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() {
        const int f = fd_;
        fd_ = -1;
        return f;
    }

private:
    int fd_;
};

}  // namespace

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

TableRead read_table_file(const std::string& path) {
    TableRead r;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        r.outcome = errno == ENOENT ? TableRead::Missing : TableRead::Unreadable;
        r.error = errno_text();
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.outcome = TableRead::NotRegular;
        r.error = "not a regular file";
        return r;
    }
    // O_NONBLOCK: should the name be swapped for a FIFO between stat and open, open must not
    // wait for a writer; fstat below then refuses it.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        r.outcome = TableRead::Unreadable;
        r.error = errno_text();
        return r;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        r.outcome = TableRead::NotRegular;
        r.error = "not a regular file";
        return r;
    }
    std::size_t got = 0;
    r.image.fill(0);
    if (!read_fully(fd.get(), r.image.data(), kImageSize, got)) {
        r.outcome = TableRead::Unreadable;
        r.error = errno_text();
        r.image.fill(0);
        return r;
    }
    if (std::memcmp(r.image.data() + kTableModelOffset, "QRV47", 5) != 0) {
        r.outcome = TableRead::WrongModel;
        return r;
    }
    r.outcome = TableRead::Ok;
    return r;
}

Status write_table_file(const std::string& path, const PagerImage& image) {
    // Follow a link to the file it names, so the link survives the replacement.
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
    }

    std::vector<std::uint8_t> tail;
    mode_t mode = 0644;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return Status::error("not a regular file");
        mode = st.st_mode & 07777;
        if (st.st_size > static_cast<off_t>(kImageSize)) {
            // Keep what an existing file had beyond the image: only the image is ours.
            Fd in(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            if (in.get() < 0) return Status::error(errno_text());
            if (::lseek(in.get(), static_cast<off_t>(kImageSize), SEEK_SET) < 0)
                return Status::error(errno_text());
            tail.resize(static_cast<std::size_t>(st.st_size) - kImageSize);
            std::size_t got = 0;
            if (!read_fully(in.get(), tail.data(), tail.size(), got))
                return Status::error(errno_text());
            tail.resize(got);
        }
    } else if (errno != ENOENT) {
        return Status::error(errno_text());
    }

    const auto slash = target.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string tmp = dir + "/." + base + ".XXXXXX";
    std::vector<char> tmpl(tmp.begin(), tmp.end());
    tmpl.push_back('\0');
    Fd out(::mkstemp(tmpl.data()));
    if (out.get() < 0) return Status::error(errno_text());
    tmp = tmpl.data();

    auto fail = [&](const std::string& why) {
        ::unlink(tmp.c_str());
        return Status::error(why);
    };
    if (::fchmod(out.get(), mode) != 0) return fail(errno_text());
    if (!write_fully(out.get(), image.data(), image.size())) return fail(errno_text());
    if (!tail.empty() && !write_fully(out.get(), tail.data(), tail.size()))
        return fail(errno_text());
    if (::fsync(out.get()) != 0) return fail(errno_text());
    if (::close(out.release()) != 0) return fail(errno_text());
    if (::rename(tmp.c_str(), target.c_str()) != 0) return fail(errno_text());
    return Status::ok();
}

}  // namespace qrv47
