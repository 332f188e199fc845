#pragma once
// The two-wire bus of the pager's configuration memory, driven bit by bit through the
// printer port and the passive programmer adapter.
//
// The adapter inverts both lines: data bit 0 set pulls the clock low, data bit 1 set pulls
// the data line low, and status bit 3 reads 1 while the data line is low.  Bits 2-7 of the
// data register are always written as 1, so the register only ever holds 0xFC-0xFF.  Every
// line change edits the data shadow and writes it whole; the pace is set by Delay25us.
//
// Besides the primitives, the bus offers the page-sized steps the whole-image write, read and
// verify are built from.  Those steps return what happened and leave the operator's messages
// about the operation ("Write error!", "Verify Error!") to their caller.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/operator.h"
#include "common/status.h"
#include "common/transfer_state.h"
#include "link/bus_delay.h"
#include "link/port_io.h"

namespace qrv47 {

// The printer-port base addresses the board is looked for at, in probe order.
inline constexpr std::array<std::uint16_t, 3> kLptCandidateBases{0x378, 0x278, 0x3BC};

// One step on the bus, for a trace of a transfer.
struct LptTraceEvent {
    enum class Kind { kStart, kStop, kSent, kReceived };
    Kind kind;
    std::uint8_t byte = 0;
    // kSent: the device acknowledged.  kReceived: we acknowledged (more bytes wanted).
    bool ack = false;
};
using LptTraceObserver = std::function<void(const LptTraceEvent&)>;

enum class PageWriteResult {
    kWritten,
    kSelectNotAcked,  // the device did not take its select byte within the time allowed
    kWordAddressNotAcked,
    kDataNotAcked,
    kCrossesPage,  // refused before touching the bus: the device would wrap the page
};

struct VerifyResult {
    enum class Outcome { kMatch, kMismatch, kNotAddressed };
    Outcome outcome = Outcome::kMatch;
    int address = 0;  // kMismatch: the first address that differs
    std::uint8_t expected = 0;
    std::uint8_t actual = 0;
};

class LptBus {
  public:
    static constexpr std::uint8_t kLinesReleased = 0xFC;  // both lines high: the STOP state
    static constexpr std::uint8_t kDataLow = 0xFE;        // data low, clock high
    static constexpr std::uint8_t kBothLow = 0xFF;
    static constexpr int kSelectSends = 10;
    static constexpr std::uint32_t kWriteSelectTimeoutMs = 500;
    static constexpr std::uint32_t kPageWriteCycleMs = 10;
    static constexpr std::uint32_t kProbeWaitMs = 50;
    static constexpr std::uint32_t kReadFailureWaitMs = 100;
    static constexpr int kPageSize = 16;

    LptBus(PortIo& port, BusDelay& delay, Operator& op, TransferState& state);

    // Looks for the board at each candidate base; the first where the released data line
    // reads high becomes LptBase.  Shows "The Programmed Board is not responding!" when none
    // does.  The port is not held afterwards.  A port named by the user (a PCI card's
    // /dev/parportN) is probed as a single candidate.
    bool LptProbe();
    bool LptProbe(const std::vector<std::uint16_t>& candidates);

    bool board_found() const { return board_found_; }
    std::uint16_t base() const { return base_; }
    std::uint16_t status_address() const { return status_address_; }
    std::uint8_t data_shadow() const { return shadow_; }

    // A transfer holds the port from open_port() to close_port().  open_port() reports its
    // own failure to the operator and sets operation_failed.  When the start-up probe found
    // no board, it probes again first, so a board plugged in later is still found.
    [[nodiscard]] bool open_port();
    void close_port();
    bool port_open() const { return port_.is_open(); }

    // The first port failure since the port was opened (already shown to the operator and
    // recorded in operation_failed).  While it stands the bus stops touching the port: sends
    // report no acknowledge and receives read 0xFF.
    const Status& port_fault() const { return port_fault_; }

    // --- Bus primitives ---
    void LptStart();
    void LptStop();
    // True when the device acknowledged.
    bool LptSendByte(std::uint8_t byte);
    // nack: the last byte wanted; otherwise the device is asked for the next one.
    std::uint8_t LptReceiveByte(bool nack);
    // Device-select byte of a memory address, write direction (read is this plus 1).
    static std::uint8_t LptSelectByte(int address) {
        return static_cast<std::uint8_t>(0xA0 | ((address & 0x700) >> 7));
    }
    // Random read of one byte.  On failure: "Read error!", operation_failed, result 0.
    std::uint8_t LptReadByte(int address);

    // --- Steps of the whole-image transfers ---
    // START and the select byte (write direction), up to ten sends with a START before each;
    // true at the first acknowledge.
    bool send_select(int address);
    // After an acknowledged select: word address, repeated START, select for reading.  Their
    // acknowledges are not looked at.
    void turn_to_read(int address);
    // Both of the above: the addressing of a read or verify.
    bool address_for_read(int address);
    // START and the select byte (write direction) until acknowledged, with a START before each
    // new attempt, for at most `timeout_ms` of the millisecond clock.  The device refuses its
    // select byte while it is still writing the previous page.
    bool poll_write_select(int address, std::uint32_t timeout_ms = kWriteSelectTimeoutMs);
    // Addresses the page and sends `count` bytes; ends without STOP.  The bytes must lie in
    // one 16-byte page.
    PageWriteResult write_page(int address, const std::uint8_t* data, int count);
    // STOP, which starts the device's write cycle, and a plain 10 ms sleep to let it finish.
    void finish_page_write();
    // Addresses `address` afresh (ten-send limit, repeated START from the previous page) and
    // receives `count` bytes, the last with not-acknowledge.  Ends without STOP.  False, with
    // nothing received, when the device never took its select byte.
    bool read_page(int address, std::uint8_t* out, int count);
    // Addresses once and compares `count` bytes read sequentially with `expected`.  Stops at
    // the first difference after one more byte with not-acknowledge; ends with STOP unless
    // addressing failed.  `on_progress` is called with each matching address that is a
    // multiple of 16.
    VerifyResult verify_sequential(int address, const std::uint8_t* expected, int count,
                                   const std::function<void(int)>& on_progress = {});

    // Every START, STOP and byte from now on goes to `observer` (empty to stop).
    void set_trace(LptTraceObserver observer) { trace_ = std::move(observer); }

    BusDelay& delay() { return delay_; }
    Clock& clock() { return delay_.clock(); }

  private:
    // Line operations: each edits the shadow and writes it whole; none waits.
    void data_release() { write_shadow(static_cast<std::uint8_t>(shadow_ & ~0x02)); }
    void data_low() { write_shadow(static_cast<std::uint8_t>(shadow_ | 0x02)); }
    void clock_high() { write_shadow(static_cast<std::uint8_t>(shadow_ & ~0x01)); }
    void clock_low() { write_shadow(static_cast<std::uint8_t>(shadow_ | 0x01)); }

    void write_shadow(std::uint8_t value);
    std::uint8_t read_data_register();
    // Status bit 3: the data line is low.  A failed read counts as high (no acknowledge).
    bool data_line_low();
    void wait() { delay_.Delay25us(); }
    void port_failed(const Status& failure);
    void trace(LptTraceEvent::Kind kind, std::uint8_t byte = 0, bool ack = false);

    struct CandidateResult {
        bool present = false;
        std::string problem;  // why the port itself could not be used, if it could not
    };
    CandidateResult test_candidate(std::uint16_t base);
    bool find_board();
    void report_not_responding();

    PortIo& port_;
    BusDelay& delay_;
    Operator& op_;
    TransferState& state_;

    std::vector<std::uint16_t> candidates_{kLptCandidateBases.begin(), kLptCandidateBases.end()};
    std::uint16_t base_ = kLptCandidateBases[0];
    std::uint16_t status_address_ = kLptCandidateBases[0] + 1;
    bool board_found_ = false;
    std::uint8_t shadow_ = kLinesReleased;

    Status port_fault_;
    bool probing_ = false;  // port problems go into the probe's report instead of a message
    std::vector<std::string> probe_problems_;
    LptTraceObserver trace_;
};

}  // namespace qrv47
