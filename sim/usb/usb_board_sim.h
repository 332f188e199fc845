#pragma once
// A simulated programmer board on the master side of a pseudo-terminal.
//
// The link opens the slave side (device_path()) through its real termios backend, exactly as
// it opens a USB adapter's tty, and the board answers the frame protocol over the pager
// memory it is given: the board probe, memory writes with their acknowledgement and memory
// reads.  Frames with a wrong checksum are ignored, as the board's firmware does.
//
// The board does its work in pump(): from the test's operator (each pumped event runs one
// step, which keeps a test on one thread and deterministic) or from UsbBoardThread.
//
// Pacing, when switched on, makes the board behave like the 9600 bit/s line behind the real
// board's USB bridge: a request counts as received only once its last byte would have come
// over the wire, and each answer byte is written when it would have been sent.  Times are
// read from the board's clock.
//
// Faults are injected for the tests of the link's error handling.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "common/status.h"
#include "link/clock.h"
#include "sim/pager_memory.h"

namespace qrv47::sim {

enum class UsbBoardFault {
    None,
    NoAnswer,                        // the board stays silent
    ProbeAnswerWithoutFirstTagByte,  // the probe answer comes without its leading 'M'
    WrongAcknowledgement,            // a write is refused with a different acknowledgement
    BadReadChecksum,                 // read responses carry a wrong checksum
    ShortResponse,                   // answers lose their last byte
    DeviceGone,                      // the device vanishes instead of answering
    MissingTagByte,                  // answers come without their leading 'M'
    FlippedReadBit,                  // a read response carries flip_address XOR flip_mask,
                                     // with a checksum to match (the memory is right)
    RepeatedAnswer,                  // answers to the pager's memory are sent twice
    LateAnswer,                      // answers to the pager's memory are held back until the
                                     // next request is in, and sent just before its answer
    OtherAddressAnswer,              // read answers carry the data other_address_offset bytes
                                     // further on (wrapping in the 1024-byte memory), with a
                                     // length and checksum to match
};

struct UsbBoardOptions {
    // Pace bytes at this line speed (10 bits a byte); 0 = no pacing.
    int pace_bits_per_second = 0;
    // After writing an answer, wait (in real time) until the link's side of the pty has it,
    // so that a pumped test never sees an answer still in the kernel's hands.  Only for a
    // board pumped on the link's own thread.
    bool wait_for_delivery = true;
    // A slow board: the answer to a memory write or read starts this long (board clock)
    // after the request is in, as when the board's firmware takes its time over the pager's
    // EEPROM (tests use up to 1900 ms, inside the link's 2000 ms time-out).  The probe is
    // answered at once.
    int answer_delay_ms = 0;
    // Leave the tty as the kernel makes it, cooked and echoing, as a real USB serial adapter
    // comes up, instead of raw: only the link's own settings then make the line usable, and a
    // link that gives them up mid-transfer fails as it would on the real port.
    bool cooked_tty = false;
};

class UsbBoardSim {
public:
    UsbBoardSim(PagerMemory& memory, Clock& clock, UsbBoardOptions options = {});
    ~UsbBoardSim();
    UsbBoardSim(const UsbBoardSim&) = delete;
    UsbBoardSim& operator=(const UsbBoardSim&) = delete;

    // Creates the pseudo-terminal.  The board holds its own slave descriptor open so that the
    // tty lives on while the link closes and reopens it between transfers.
    Status open();
    // The tty the link opens, e.g. "/dev/pts/4".
    std::string device_path() const;

    // From the `after_frames`-th frame received from now on (0: the next one), answer with
    // `fault`.  UsbBoardFault::None heals the board.
    void inject(UsbBoardFault fault, int after_frames = 0);

    // One step: waits up to `wait_ms` (real time) for bytes from the link, handles every
    // complete request, writes the answer bytes that are due.
    void pump(int wait_ms = 0);

    // The device vanishes now: the pty is closed, so the link's open descriptor reports the
    // hang-up, and on_unplug runs (typically to drop the device from the port list).
    void unplug();
    bool plugged() const;
    std::function<void()> on_unplug;

    // Runs on every memory write the board has stored (before it acknowledges it), with the
    // bytes received so far: a test that kills the station mid-write stops it here, when a
    // known part of the pager is already written.
    std::function<void(int address, int length, int total)> on_memory_written;

    // The byte FlippedReadBit spoils, and how.
    int flip_address = 0x123;
    std::uint8_t flip_mask = 0x01;

    // How far OtherAddressAnswer's data lies from the address asked for.
    int other_address_offset = 0x80;

    // Frames handled so far, by kind.
    int probes() const;
    int writes() const;
    int reads() const;

private:
    struct Pending {
        std::uint8_t byte;
        std::uint64_t time_ns;  // when it arrives (received) or is due (to send)
    };

    std::uint64_t now_ns();
    std::uint64_t byte_time_ns() const;
    void take_input(std::uint64_t now);
    void handle_frames(std::uint64_t now);
    void handle(const std::vector<std::uint8_t>& frame, std::uint64_t now);
    void answer(std::vector<std::uint8_t> bytes, std::uint64_t now);
    void send_due(std::uint64_t now);
    void wait_delivered(int queued_before, int count);
    bool fault_active(UsbBoardFault fault) const;
    void close_pty();

    PagerMemory& memory_;
    Clock& clock_;
    UsbBoardOptions options_;
    mutable std::mutex mutex_;
    int master_ = -1;
    int own_slave_ = -1;
    std::string slave_path_;
    bool plugged_ = false;

    std::deque<Pending> received_;
    std::vector<std::uint8_t> arrived_;
    std::deque<Pending> to_send_;
    std::uint64_t line_in_free_ns_ = 0;   // when the PC-to-board line is next idle
    std::uint64_t line_out_free_ns_ = 0;  // when the board-to-PC line is next idle

    // A late answer waiting for the next request.
    std::vector<std::uint8_t> held_;
    UsbBoardFault fault_ = UsbBoardFault::None;
    int fault_after_ = 0;
    int frames_since_inject_ = 0;
    int probes_ = 0;
    int writes_ = 0;
    int reads_ = 0;
    int bytes_written_ = 0;
};

}  // namespace qrv47::sim
