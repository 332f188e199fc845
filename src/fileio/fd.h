#pragma once
// A file descriptor that closes itself, and whole reads and writes that survive interrupts.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace qrv47::fileio {

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() {
        const int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset();

private:
    int fd_ = -1;
};

// The reason for the last failed system call, as the system words it.
std::string errno_text();

// Reads until `want` bytes or the end of the file; false on a read error (errno set).
bool read_fully(int fd, std::uint8_t* out, std::size_t want, std::size_t& got);
// Writes all of `data` at `offset` (or at the file position when offset < 0).
bool write_fully(int fd, const std::uint8_t* data, std::size_t size, off_t offset = -1);

}  // namespace qrv47::fileio
