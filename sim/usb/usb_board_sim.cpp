/*
 * Plays the programmer board on the master side of a pty. pump() waits for link bytes, take_input
 * stamps each with its arrival time, handle_frames cuts checksummed frames from the arrived bytes,
 * handle() acts on each against the pager memory and queues its reply through answer(), and
 * send_due writes the reply bytes whose time has come. All state sits behind mutex_, which pump
 * releases only while it polls. Injected faults are checked per frame by fault_active, which
 * counts frames since inject().
 */
#include "sim/usb/usb_board_sim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace qrv47::sim {

namespace {
// The board's own notion of the protocol, written apart from the link's frame code so that
// the two check each other.
constexpr std::array<std::uint8_t, 10> kTag{'M', 'o', 'r', 'v', 'a', 'n', 'e', 'T', 'e', 'k'};
// Ten tag bytes, then unit, command and length at offsets 10, 11 and 12; the payload starts at 13
// and two checksum bytes follow it.
constexpr std::size_t kHead = 13;  // tag, unit, command, length
// Used only to wrap OtherAddressAnswer's shifted address; every other access goes through
// PagerMemory, which wraps at 2048.
constexpr int kMemorySize = 1024;

// Appends a 16-bit big-endian sum of every byte after the tag; e.g. the probe reply
// '5','R',2,0x01,0x07 sums to 0x35+0x52+0x02+0x01+0x07 = 0x91, so its trailer is 0x00, 0x91.
std::vector<std::uint8_t> frame_of(std::uint8_t unit, std::uint8_t command,
                                   const std::vector<std::uint8_t>& payload) {
    std::vector<std::uint8_t> f(kTag.begin(), kTag.end());
    f.push_back(unit);
    f.push_back(command);
    f.push_back(static_cast<std::uint8_t>(payload.size()));
    f.insert(f.end(), payload.begin(), payload.end());
    unsigned sum = 0;
    for (std::size_t i = kTag.size(); i < f.size(); ++i) sum += f[i];
    f.push_back(static_cast<std::uint8_t>((sum >> 8) & 0xFF));
    f.push_back(static_cast<std::uint8_t>(sum & 0xFF));
    return f;
}

// Sums everything between the tag and the last two bytes and compares high then low byte with the
// trailer; handle_frames only passes frames of at least kHead + 2 bytes.
bool checksum_ok(const std::vector<std::uint8_t>& f) {
    unsigned sum = 0;
    for (std::size_t i = kTag.size(); i + 2 < f.size(); ++i) sum += f[i];
    return f[f.size() - 2] == ((sum >> 8) & 0xFF) && f[f.size() - 1] == (sum & 0xFF);
}

// Answer bytes of the probe: a board firmware version, chosen to contain no 'M' so that a
// probe answer without its tag byte cannot be mistaken for one that has it.
constexpr std::uint8_t kBoardVersion[2] = {0x01, 0x07};
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;

// Bytes waiting in the descriptor's input queue, or -1 when the ioctl fails.
int input_waiting(int fd) {
    int n = 0;
    return ioctl(fd, FIONREAD, &n) == 0 ? n : -1;
}
}  // namespace

UsbBoardSim::UsbBoardSim(PagerMemory& memory, Clock& clock, UsbBoardOptions options)
    : memory_(memory), clock_(clock), options_(options) {}

UsbBoardSim::~UsbBoardSim() {
    close_pty();
}

// Returns at once while plugged; on any failure only the master is closed, nothing is stored and
// the board stays unplugged.
Status UsbBoardSim::open() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (plugged_) return Status::ok();
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return Status::error(std::string("posix_openpt: ") + std::strerror(errno));
    char name[PATH_MAX] = {};
    if (grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        const std::string why = std::strerror(errno);
        ::close(master);
        return Status::error("cannot set up a pseudo-terminal: " + why);
    }
    // O_NOCTTY keeps the slave from becoming the process's controlling terminal.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        const std::string why = std::strerror(errno);
        ::close(master);
        return Status::error(std::string("cannot open ") + name + ": " + why);
    }
    // Raw at once: a fresh pty echoes, and an echo would answer the link with its own bytes.
    if (!options_.cooked_tty) {
        termios tio{};
        tcgetattr(slave, &tio);
        cfmakeraw(&tio);
        // cfmakeraw leaves CLOCAL and CREAD as they were, so they are set here to ignore modem
        // lines and enable the receiver.
        tio.c_cflag |= CLOCAL | CREAD;
        tcsetattr(slave, TCSANOW, &tio);
    }
    // A non-blocking master lets take_input's read loop end on EAGAIN and send_due's write return
    // short instead of blocking with the mutex held.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

    master_ = master;
    own_slave_ = slave;
    slave_path_ = name;
    plugged_ = true;
    return Status::ok();
}

std::string UsbBoardSim::device_path() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slave_path_;
}

// Resetting the frame count makes after_frames count from this call onwards.
void UsbBoardSim::inject(UsbBoardFault fault, int after_frames) {
    std::lock_guard<std::mutex> lock(mutex_);
    fault_ = fault;
    fault_after_ = after_frames;
    frames_since_inject_ = 0;
}

bool UsbBoardSim::plugged() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return plugged_;
}
int UsbBoardSim::probes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return probes_;
}
int UsbBoardSim::writes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return writes_;
}
int UsbBoardSim::reads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return reads_;
}

// Splits whole seconds from the remainder so counts times 1e9 cannot overflow; e.g. 25,000,000
// counts at 10 MHz give 2 s plus 5,000,000 * 1e9 / 1e7 = 0.5 s, 2.5e9 ns. Without a counter it
// falls back to milliseconds.
std::uint64_t UsbBoardSim::now_ns() {
    const std::uint64_t hz = clock_.counter_frequency();
    if (hz == 0) return std::uint64_t{clock_.millis()} * 1'000'000u;
    const std::uint64_t counts = clock_.counter();
    return counts / hz * 1'000'000'000u + counts % hz * 1'000'000'000u / hz;
}

// Ten bits a byte: at 9600 bit/s, 10e9 / 9600 = 1,041,666 ns per byte; zero turns pacing off in
// take_input and answer.
std::uint64_t UsbBoardSim::byte_time_ns() const {
    return options_.pace_bits_per_second > 0
               ? 10ull * 1'000'000'000u / static_cast<std::uint64_t>(options_.pace_bits_per_second)
               : 0;
}

// Drops every queued byte in both directions and any held answer, so a later open starts clean;
// counters, the injected fault and line-free times are kept.
void UsbBoardSim::close_pty() {
    if (master_ >= 0) ::close(master_);
    if (own_slave_ >= 0) ::close(own_slave_);
    master_ = own_slave_ = -1;
    plugged_ = false;
    received_.clear();
    arrived_.clear();
    held_.clear();
    to_send_.clear();
}

// on_unplug runs after the lock is released, so the callback may call plugged() or device_path()
// without deadlocking on the non-recursive mutex.
void UsbBoardSim::unplug() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!plugged_) return;
        close_pty();
    }
    if (on_unplug) on_unplug();
}

void UsbBoardSim::pump(int wait_ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!plugged_) {
        lock.unlock();
        if (wait_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
        return;
    }
    // Sleep no longer than until the next byte is due in either direction.
    std::uint64_t now = now_ns();
    // wait_ms is the upper bound; a queued byte whose time has already passed makes the wait zero.
    std::uint64_t wait_ns = static_cast<std::uint64_t>(std::max(wait_ms, 0)) * 1'000'000u;
    if (!to_send_.empty())
        wait_ns =
            std::min(wait_ns, to_send_.front().time_ns > now ? to_send_.front().time_ns - now : 0);
    if (!received_.empty())
        wait_ns = std::min(wait_ns,
                           received_.front().time_ns > now ? received_.front().time_ns - now : 0);
    // Only input from the link wakes the poll early; the timeout covers paced bytes falling due in
    // either queue.
    pollfd p{master_, POLLIN, 0};
    const timespec ts{static_cast<time_t>(wait_ns / 1'000'000'000u),
                      static_cast<long>(wait_ns % 1'000'000'000u)};
    // Not waited with the lock held: the board's thread runs above the load and takes the lock
    // again at once, so a test asking the board anything (its device path) would never get it.
    lock.unlock();
    (void)ppoll(&p, 1, &ts, nullptr);
    lock.lock();
    if (!plugged_) return;  // unplugged meanwhile; unplug() has told on_unplug

    // Time is read again after the wait, so bytes that came in during the poll are stamped from
    // when they are taken.
    now = now_ns();
    take_input(now);
    handle_frames(now);
    // handle() may have closed the pty on DeviceGone; then nothing is sent and on_unplug runs
    // after unlocking, as in unplug().
    const bool gone = !plugged_;
    if (!gone) send_due(now);
    lock.unlock();
    if (gone && on_unplug) on_unplug();
}

// Paced, each byte arrives one byte time after the later of now and the previous byte's arrival,
// so a 13-byte burst at 9600 bit/s completes about 13.5 ms after it was read.
void UsbBoardSim::take_input(std::uint64_t now) {
    std::uint8_t buffer[512];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return;  // EAGAIN: all taken
        for (ssize_t i = 0; i < n; ++i) {
            std::uint64_t arrives = now;
            if (const std::uint64_t t = byte_time_ns(); t > 0) {
                line_in_free_ns_ = std::max(line_in_free_ns_, now) + t;
                arrives = line_in_free_ns_;
            }
            received_.push_back({buffer[i], arrives});
        }
    }
}

// Only bytes whose arrival time has passed join arrived_, so a paced frame is handled once its
// last byte would be in.
void UsbBoardSim::handle_frames(std::uint64_t now) {
    while (!received_.empty() && received_.front().time_ns <= now) {
        arrived_.push_back(received_.front().byte);
        received_.pop_front();
    }
    // The loop checks plugged_ because handle() can close the pty, clearing the buffers, partway
    // through.
    while (plugged_) {
        // Skip to the next place where a tag may start.
        std::size_t start = 0;
        // Near the end len shrinks to the bytes left, so a trailing partial tag is kept until the
        // rest arrives, while bytes before any possible tag are dropped.
        for (; start < arrived_.size(); ++start) {
            const std::size_t len = std::min(kTag.size(), arrived_.size() - start);
            if (std::equal(arrived_.begin() + start, arrived_.begin() + start + len, kTag.begin()))
                break;
        }
        arrived_.erase(arrived_.begin(), arrived_.begin() + start);
        if (arrived_.size() < kHead) return;
        // E.g. a read request with length 3 needs 13 + 3 + 2 = 18 bytes before it can be checked.
        const std::size_t total = kHead + arrived_[12] + 2;
        if (arrived_.size() < total) return;
        std::vector<std::uint8_t> frame(arrived_.begin(), arrived_.begin() + total);
        if (!checksum_ok(frame)) {
            arrived_.erase(arrived_.begin());  // not a frame after all: look past this tag
            continue;
        }
        arrived_.erase(arrived_.begin(), arrived_.begin() + total);
        handle(frame, now);
    }
}

// handle counts the frame before asking, so after_frames 0 spoils the very next frame (1 > 0) and
// 2 spares two frames first.
bool UsbBoardSim::fault_active(UsbBoardFault fault) const {
    return fault_ == fault && frames_since_inject_ > fault_after_;
}

void UsbBoardSim::handle(const std::vector<std::uint8_t>& frame, std::uint64_t now) {
    ++frames_since_inject_;
    // The frame goes unanswered; pump then finds plugged_ false and runs on_unplug.
    if (fault_active(UsbBoardFault::DeviceGone)) {
        close_pty();
        return;
    }
    const std::uint8_t unit = frame[10], command = frame[11], length = frame[12];
    const bool silent = fault_active(UsbBoardFault::NoAnswer);
    std::vector<std::uint8_t> reply;
    if (unit == '5' && command == 'R') {
        ++probes_;
        reply = frame_of('5', 'R', {kBoardVersion[0], kBoardVersion[1]});
        if (fault_active(UsbBoardFault::ProbeAnswerWithoutFirstTagByte)) reply.erase(reply.begin());
    } else if (unit == '3' && command == 'S' && length >= 2) {
        ++writes_;
        if (silent) return;
        if (fault_active(UsbBoardFault::WrongAcknowledgement)) {
            reply = frame_of('3', 'S', {kNak});
        } else {
            const int address = (frame[13] << 8) | frame[14];
            // PagerMemory masks each address to 11 bits, so a write running past 2047 continues at
            // 0.
            for (int i = 0; i < length - 2; ++i) memory_.write(address + i, frame[15 + i]);
            bytes_written_ += length - 2;
            if (on_memory_written) on_memory_written(address, length - 2, bytes_written_);
            reply = frame_of('3', 'S', {kAck});
        }
    } else if (unit == '3' && command == 'R' && length == 3) {
        ++reads_;
        const int address = (frame[13] << 8) | frame[14];
        std::vector<std::uint8_t> data(frame[15]);
        for (std::size_t i = 0; i < data.size(); ++i) {
            int from = address + static_cast<int>(i);
            // Wrapped at 1024: with offset 0x80, address 0x3C0 reads from 0x040.
            if (fault_active(UsbBoardFault::OtherAddressAnswer))
                from = (from + other_address_offset) % kMemorySize;
            data[i] = memory_.read(from);
            // Compared with the address asked for, not the one read, and the checksum built
            // afterwards matches the spoiled byte.
            if (fault_active(UsbBoardFault::FlippedReadBit) &&
                address + static_cast<int>(i) == flip_address)
                data[i] ^= flip_mask;
        }
        reply = frame_of('3', 'R', data);
        // Flipping the low checksum bit spoils only the trailer, leaving the data as read.
        if (fault_active(UsbBoardFault::BadReadChecksum)) reply.back() ^= 0x01;
    } else {
        return;  // not a request this board knows
    }
    // Writes under NoAnswer have already returned; here it silences probes and reads.
    if (silent) return;
    // These spoil any built answer, the probe's included.
    if (fault_active(UsbBoardFault::ShortResponse)) reply.pop_back();
    if (fault_active(UsbBoardFault::MissingTagByte)) reply.erase(reply.begin());
    // Only memory requests are delayed; the probe goes out at once.
    const std::uint64_t delay_ns =
        unit == '3' ? static_cast<std::uint64_t>(std::max(options_.answer_delay_ms, 0)) * 1'000'000u
                    : 0;
    // An answer held back goes out now, ahead of the answer to the request that released it.
    if (!held_.empty()) {
        answer(std::move(held_), now + delay_ns);
        held_.clear();
    }
    // The kept reply is released by the next answered frame, a probe included.
    if (unit == '3' && fault_active(UsbBoardFault::LateAnswer)) {
        held_ = std::move(reply);
        return;
    }
    // The same bytes are queued twice, back to back on a paced line.
    if (unit == '3' && fault_active(UsbBoardFault::RepeatedAnswer)) answer(reply, now + delay_ns);
    answer(std::move(reply), now + delay_ns);
}

// Paced, bytes go one byte time apart after the later of the given time and the end of earlier
// answers, so queued answers never overlap.
void UsbBoardSim::answer(std::vector<std::uint8_t> bytes, std::uint64_t now) {
    for (std::uint8_t b : bytes) {
        std::uint64_t due = now;
        if (const std::uint64_t t = byte_time_ns(); t > 0) {
            line_out_free_ns_ = std::max(line_out_free_ns_, now) + t;
            due = line_out_free_ns_;
        }
        to_send_.push_back({b, due});
    }
}

// to_send_ is in due order, so the first byte not yet due ends the scan; a short write leaves the
// unsent rest at the queue's head for the next pump.
void UsbBoardSim::send_due(std::uint64_t now) {
    std::vector<std::uint8_t> due;
    for (const Pending& p : to_send_) {
        if (p.time_ns > now) break;
        due.push_back(p.byte);
    }
    if (due.empty()) return;
    // The slave's queue length before the write is the baseline wait_delivered counts up from.
    const int queued_before = options_.wait_for_delivery ? input_waiting(own_slave_) : 0;
    const ssize_t n = ::write(master_, due.data(), due.size());
    if (n <= 0) return;  // the pty is full; the bytes stay due
    to_send_.erase(to_send_.begin(), to_send_.begin() + n);
    if (options_.wait_for_delivery) wait_delivered(queued_before, static_cast<int>(n));
}

// Polls every 20 µs until the slave's queue has grown by count or two seconds of real time pass,
// returning either way without telling which.
void UsbBoardSim::wait_delivered(int queued_before, int count) {
    // The kernel moves bytes from the master to the slave's input queue in a worker; a
    // pumped test must not let its simulated time run on while they are still under way.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (input_waiting(own_slave_) < queued_before + count &&
           std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::microseconds(20));
}

}  // namespace qrv47::sim
