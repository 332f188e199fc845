#pragma once
// A bit-level model of the pager's configuration memory: a 16-kbit two-wire serial EEPROM
// (24C16 addressing) seen from its clock and data pins.
//
// The model follows the lines as the master moves them: START and STOP conditions, the
// device-select byte 1010 A10 A9 A8 R/W, the word address, acknowledge bits, the 16-byte page
// buffer whose address wraps inside its page, the write cycle that starts at STOP (during
// which the device ignores its select byte), and random or sequential reads, which run across
// page and block boundaries.  Timing comes from the Clock, so the write cycle passes in
// simulated time under SimClock and in real time under SystemClock.

#include <cstdint>
#include <optional>
#include <vector>

#include "link/clock.h"
#include "sim/pager_memory.h"

namespace qrv47::sim {

// Misbehaviour to inject.  All persist until changed.
struct EepromFaults {
    bool never_ack = false;  // the device never answers (no pager, dead part)
    // Select bytes before the Nth one addressed to the device are not acknowledged.
    int ack_from_select = 1;
    // Select bytes after the Nth one are not acknowledged: the part dies mid-transfer.
    std::optional<int> ack_until_select;
    // The data byte meant for this address is not acknowledged during a write; the page in
    // progress is dropped.
    std::optional<int> nack_write_at;
    // The byte at this address is sent with `flip_mask` XORed into it (the memory holds the
    // right value; the read-back is wrong).
    std::optional<int> flip_read_at;
    std::uint8_t flip_mask = 0x01;
};

// What the device saw, for tests to assert on.
struct EepromLog {
    struct Received {
        std::uint8_t byte;
        bool acked;
    };
    int starts = 0;
    int stops = 0;
    std::vector<std::uint8_t> selects;  // every byte that followed a START
    std::vector<Received> received;     // every byte clocked into the device, selects included
    std::vector<std::uint8_t> sent;     // every byte the device put on the line
    int write_cycles = 0;
    int busy_refusals = 0;  // selects refused because a write cycle was running
    int simultaneous_line_changes = 0;
};

class TwoWireEeprom {
  public:
    static constexpr int kPageSize = 16;
    static constexpr std::uint64_t kDefaultWriteCycleNs = 5'000'000;

    TwoWireEeprom(Clock& clock, PagerMemory memory);

    // The master's levels on the two lines (true = released, high).  When both change at once
    // the order is the benign one: a rising clock after the data, a falling clock before it.
    void drive(bool scl, bool sda);
    void drive_scl(bool level);
    void drive_sda(bool level);

    // The device's own pull on the data line: false while it holds the line low.
    bool sda_out() const { return out_; }
    // The data line as everyone sees it (open drain: low wins).
    bool sda_line() const { return master_sda_ && out_; }

    // True while a write cycle is running.
    bool busy();

    PagerMemory& memory() { return memory_; }
    const PagerMemory& memory() const { return memory_; }

    EepromFaults faults;
    EepromLog log;
    std::uint64_t write_cycle_ns = kDefaultWriteCycleNs;

  private:
    enum class Phase { kIdle, kSelect, kWordAddress, kWriteData, kReadData };

    void on_start();
    void on_stop();
    void on_clock_rise();
    void on_clock_fall();
    bool accept_byte(std::uint8_t byte);
    void load_read_byte();
    void drop_page();
    void start_write_cycle();

    Clock& clock_;
    PagerMemory memory_;

    bool scl_ = true;
    bool master_sda_ = true;
    bool out_ = true;

    Phase phase_ = Phase::kIdle;
    Phase next_phase_ = Phase::kIdle;
    int bit_ = 0;  // bits of the current byte clocked so far
    std::uint8_t shift_ = 0;
    bool ack_slot_ = false;  // the ninth clock of a byte
    bool master_acked_ = false;
    std::uint8_t read_byte_ = 0;

    int address_ = 0;  // the 11-bit address counter
    int selects_seen_ = 0;

    std::uint8_t page_[kPageSize] = {};
    bool page_loaded_[kPageSize] = {};
    int page_base_ = 0;
    int page_count_ = 0;

    // The write cycle's start, on the counter when the clock has one, else on the wrapping
    // millisecond clock.
    bool cycle_running_ = false;
    bool cycle_on_counter_ = false;
    std::uint64_t cycle_start_ = 0;
};

}  // namespace qrv47::sim
