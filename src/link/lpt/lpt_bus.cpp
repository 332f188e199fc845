/*
 * Drives the pager memory's two-wire bus by setting bits in a shadow of the printer port's data
 * register and reading the data line back through the status register, with a 25 us wait after
 * each line change. START, STOP, send and receive are combined into select, read turnaround, page
 * write, page read and sequential verify steps. The first port failure is kept in port_fault_ and,
 * outside probing, shown once; after that, writes only update the shadow and reads report the line
 * high. Probing opens each candidate base, checks the released data line and closes it again. A
 * transfer must run between open_port and close_port.
 */
#include "link/lpt/lpt_bus.h"

#include "link/link_messages.h"
#include "link/timing.h"

namespace qrv47 {

namespace {
// Bit 3 of the status register, which the adapter sets while the data line is held low.
constexpr std::uint8_t kLineLowStatusBit = 0x08;
}  // namespace

LptBus::LptBus(PortIo& port, BusDelay& delay, Operator& op, TransferState& state)
    : port_(port), delay_(delay), op_(op), state_(state) {}

// --- Port access -------------------------------------------------------------------------

void LptBus::port_failed(const Status& failure) {
    if (!port_fault_.is_ok()) return;  // the first failure has been told already
    port_fault_ = failure;
    // While probing, the failure is only stored; test_candidate turns it into a line of the probe
    // report, so no message is shown and operation_failed is left alone.
    if (probing_) return;
    op_.message("Parallel port error: " + failure.message(), Icon::Error);
    state_.operation_failed = true;
}

void LptBus::write_shadow(std::uint8_t value) {
    // The shadow changes even after a fault, so the next line edit still starts from the intended
    // line state.
    shadow_ = value;
    if (!port_fault_.is_ok()) return;
    if (Status written = port_.write(base_, value); !written) port_failed(written);
}

std::uint8_t LptBus::read_data_register() {
    std::uint8_t value = shadow_;
    // On a fault or a failed read, the shadow is returned in place of the register, so
    // test_candidate's read-modify-write still starts from the last value it meant to write.
    if (!port_fault_.is_ok()) return value;
    if (Status read = port_.read(base_, value); !read) {
        port_failed(read);
        return shadow_;
    }
    return value;
}

bool LptBus::data_line_low() {
    std::uint8_t status = 0;
    // Returning false here means the line reads high: sends get no acknowledge and receives
    // collect 1 bits, so a dead port yields 0xFF.
    if (!port_fault_.is_ok()) return false;
    if (Status read = port_.read(status_address_, status); !read) {
        port_failed(read);
        return false;
    }
    return (status & kLineLowStatusBit) != 0;
}

void LptBus::trace(LptTraceEvent::Kind kind, std::uint8_t byte, bool ack) {
    if (trace_) trace_(LptTraceEvent{kind, byte, ack});
}

// --- Primitives --------------------------------------------------------------------------

void LptBus::LptStart() {
    // Data falls while the clock is high, then the clock goes low.
    write_shadow(kLinesReleased);
    wait();
    // Going from released (0xFC) to 0xFE drops data while the clock is still high, which is the
    // START. 0xFF then lowers the clock so the first data bit can be set.
    write_shadow(kDataLow);
    wait();
    write_shadow(kBothLow);
    wait();
    trace(LptTraceEvent::Kind::kStart);
}

void LptBus::LptStop() {
    // Data rises while the clock is high.
    write_shadow(kBothLow);
    // 0xFF to 0xFE releases the clock first. Data is released last (0xFC), while the clock is
    // high, which is the STOP.
    wait();
    write_shadow(kDataLow);
    wait();
    write_shadow(kLinesReleased);
    wait();
    trace(LptTraceEvent::Kind::kStop);
}

bool LptBus::LptSendByte(std::uint8_t byte) {
    // Bits go out most significant first; 0xA6 sends 1,0,1,0,0,1,1,0. Each bit is set while the
    // clock is low, then held through one clock pulse.
    for (int bit = 7; bit >= 0; --bit) {
        if ((byte >> bit) & 1)
            data_release();
        else
            data_low();
        wait();
        clock_high();
        wait();
        clock_low();
        wait();
    }
    // Ninth clock: let go of the data line; the device acknowledges by holding it low.
    data_release();
    wait();
    clock_high();
    wait();
    // Sampled while the ninth clock is high, before it falls.
    const bool acked = data_line_low();
    clock_low();
    wait();
    trace(LptTraceEvent::Kind::kSent, byte, acked);
    return acked;
}

std::uint8_t LptBus::LptReceiveByte(bool nack) {
    unsigned value = 0;
    data_release();
    for (int i = 0; i < 8; ++i) {
        // Doubling and masking shift the byte left by one and keep 8 bits. The line reads 1 when
        // released, so the bits 1,0,1,1,0,0,0,0 give 0xB0.
        value = (value * 2) & 0xFF;
        clock_high();
        wait();
        if (!data_line_low()) value |= 1;
        clock_low();
        wait();
    }
    if (nack)
        data_release();
    else
        data_low();  // stays low until the next receive releases it
    wait();
    clock_high();
    wait();
    clock_low();
    wait();
    const auto byte = static_cast<std::uint8_t>(value);
    trace(LptTraceEvent::Kind::kReceived, byte, !nack);
    return byte;
}

bool LptBus::send_select(int address) {
    // Bits 8-10 of the address become bits 1-3 of the select byte: 0x3A5 & 0x700 = 0x300, shifted
    // right by 7 gives 6, so the byte is 0xA6. Every attempt begins with a fresh START.
    const std::uint8_t select = LptSelectByte(address);
    for (int send = 0; send < kSelectSends; ++send) {
        LptStart();
        if (LptSendByte(select)) return true;
    }
    return false;
}

void LptBus::turn_to_read(int address) {
    (void)LptSendByte(static_cast<std::uint8_t>(address & 0xFF));
    LptStart();
    (void)LptSendByte(static_cast<std::uint8_t>(LptSelectByte(address) + 1));
}

bool LptBus::address_for_read(int address) {
    if (!send_select(address)) return false;
    turn_to_read(address);
    return true;
}

std::uint8_t LptBus::LptReadByte(int address) {
    // The result 0 on failure cannot be told apart from a stored 0, so callers must check
    // operation_failed.
    if (!send_select(address)) {
        WaitMs(clock(), op_, kReadFailureWaitMs);
        write_shadow(kDataLow);
        wait();
        op_.message(kReadError, Icon::None);
        state_.operation_failed = true;
        return 0;
    }
    turn_to_read(address);
    // Only one byte is wanted, so it gets the not-acknowledge, and the STOP ends the random read.
    const std::uint8_t value = LptReceiveByte(true);
    LptStop();
    return value;
}

// --- Page steps --------------------------------------------------------------------------

bool LptBus::poll_write_select(int address, std::uint32_t timeout_ms) {
    const std::uint8_t select = LptSelectByte(address);
    const std::uint32_t t0 = clock().millis();
    LptStart();
    for (;;) {
        // The time-out is checked only after a refused send, so at least one select is tried even
        // with a time-out of 0.
        if (LptSendByte(select)) return true;
        if (elapsed_ms(t0, clock().millis()) >= timeout_ms) return false;
        LptStart();
    }
}

PageWriteResult LptBus::write_page(int address, const std::uint8_t* data, int count) {
    // 0x1F with count 2 gives 15 + 2 = 17 > 16 and is refused; 0x10 with count 16 gives 0 + 16 =
    // 16 and is accepted.
    if (count < 0 || (address % kPageSize) + count > kPageSize)
        return PageWriteResult::kCrossesPage;
    // Every failure return leaves the bus mid-transfer with no STOP; the caller decides how to end
    // it.
    if (!poll_write_select(address)) return PageWriteResult::kSelectNotAcked;
    if (!LptSendByte(static_cast<std::uint8_t>(address & 0xFF)))
        return PageWriteResult::kWordAddressNotAcked;
    for (int i = 0; i < count; ++i)
        if (!LptSendByte(data[i])) return PageWriteResult::kDataNotAcked;
    return PageWriteResult::kWritten;
}

void LptBus::finish_page_write() {
    LptStop();
    // A plain sleep, so no operator events are processed during the write cycle, unlike WaitMs.
    clock().sleep_ms(kPageWriteCycleMs);
}

bool LptBus::read_page(int address, std::uint8_t* out, int count) {
    if (count <= 0) return true;  // addressing without reading would leave the device sending
    if (!address_for_read(address)) return false;
    // With count 3 the bytes are acknowledged, acknowledged, then not-acknowledged.
    for (int i = 0; i < count; ++i) out[i] = LptReceiveByte(i == count - 1);
    return true;
}

VerifyResult LptBus::verify_sequential(int address, const std::uint8_t* expected, int count,
                                       const std::function<void(int)>& on_progress) {
    VerifyResult result;
    // An empty range reports kMatch without touching the bus.
    if (count <= 0) return result;
    if (!address_for_read(address)) {
        result.outcome = VerifyResult::Outcome::kNotAddressed;
        result.address = address;
        return result;
    }
    for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        const std::uint8_t actual = LptReceiveByte(last);
        if (actual != expected[i]) {
            result = {VerifyResult::Outcome::kMismatch, address + i, expected[i], actual};
            // The device is still sending: take one more byte and say it is the last.
            if (!last) (void)LptReceiveByte(true);
            break;
        }
        // Verifying 0x05 with count 32 reports 0x10 and 0x20; a mismatch or the last byte reports
        // nothing.
        if (!last && on_progress && (address + i) % kPageSize == 0) on_progress(address + i);
    }
    LptStop();
    return result;
}

// --- Probe and port ----------------------------------------------------------------------

LptBus::CandidateResult LptBus::test_candidate(std::uint16_t base) {
    // Set before opening so every register access targets this candidate. find_board stops at the
    // first present base, so on success base_ is still the found base that open_port reopens.
    base_ = base;
    status_address_ = static_cast<std::uint16_t>(base + 1);
    CandidateResult result;
    const PortOpenResult opened = port_.open(base);
    if (!opened.ok()) {
        // A base with no port simply is not the board's; one we may not use is worth saying.
        if (opened.error == PortOpenError::kRefused)
            result.problem = port_address_text(base) + ": " + opened.detail;
        return result;
    }
    // Clears a fault left by the previous candidate, so this one is judged only on its own
    // accesses.
    port_fault_ = Status::ok();

    LptStop();
    WaitMs(clock(), op_, kProbeWaitMs);
    LptStop();
    WaitMs(clock(), op_, kProbeWaitMs);
    // With the clock held low, the data line is pulled low and then released through
    // read-modify-write of bit 1, so the following read sees the released line.
    clock_low();
    write_shadow(static_cast<std::uint8_t>(read_data_register() | 0x02));  // data low
    WaitMs(clock(), op_, kProbeWaitMs);
    write_shadow(static_cast<std::uint8_t>(read_data_register() & ~0x02));  // data released
    WaitMs(clock(), op_, kProbeWaitMs);
    // The adapter reads the released data line back as high; an empty port does not.
    result.present = !data_line_low();
    LptStop();

    // During a fault data_line_low returns false, which would look like a present board; the fault
    // overrides that.
    if (!port_fault_.is_ok()) {
        result.present = false;
        result.problem = port_address_text(base) + ": " + port_fault_.message();
    }
    // A close failure also rules the candidate out. Its text is added after any earlier problem,
    // joined by "; ".
    if (Status closed = port_.close(); !closed) {
        result.present = false;
        result.problem +=
            (result.problem.empty() ? port_address_text(base) + ": " : "; ") + closed.message();
    }
    return result;
}

bool LptBus::find_board() {
    probing_ = true;
    probe_problems_.clear();
    // Each search starts the shadow from the STOP state, whatever the last transfer left in it.
    shadow_ = kLinesReleased;
    board_found_ = false;
    for (std::uint16_t base : candidates_) {
        const CandidateResult result = test_candidate(base);
        if (!result.problem.empty()) probe_problems_.push_back(result.problem);
        if (result.present) {
            board_found_ = true;
            break;
        }
    }
    probing_ = false;
    return board_found_;
}

void LptBus::report_not_responding() {
    op_.message(kBoardNotResponding, Icon::Warning);
    // The warning is always shown; the list of port problems only when some candidate gave one.
    if (probe_problems_.empty()) return;
    // Without this the technician cannot tell a missing board from a port the program was
    // not allowed to use.
    std::string text = "The parallel port could not be used:";
    for (const std::string& problem : probe_problems_) text += "\n" + problem;
    op_.message(text, Icon::Error);
}

bool LptBus::LptProbe() {
    return LptProbe(
        std::vector<std::uint16_t>(kLptCandidateBases.begin(), kLptCandidateBases.end()));
}

bool LptBus::LptProbe(const std::vector<std::uint16_t>& candidates) {
    // Kept so the re-probe inside open_port searches the same list.
    candidates_ = candidates;
    if (find_board()) return true;
    report_not_responding();
    return false;
}

bool LptBus::open_port() {
    if (port_.is_open()) {  // a transfer following another without closing in between
        // The port was left open by a previous transfer. Clearing the fault stops that transfer's
        // failure from muting this one.
        port_fault_ = Status::ok();
        return true;
    }
    // Probing closes each candidate, so even after a successful probe the found base is opened
    // again below.
    if (!board_found_ && !find_board()) {
        report_not_responding();
        state_.operation_failed = true;
        return false;
    }
    const PortOpenResult opened = port_.open(base_);
    if (!opened.ok()) {
        op_.message("The parallel port at " + port_address_text(base_) +
                        " cannot be used: " + opened.detail,
                    Icon::Error);
        state_.operation_failed = true;
        return false;
    }
    port_fault_ = Status::ok();
    return true;
}

void LptBus::close_port() {
    // Does nothing when no port is open. port_fault_ is not cleared here; open_port resets it.
    if (!port_.is_open()) return;
    if (Status closed = port_.close(); !closed) {
        op_.message("Parallel port error: " + closed.message(), Icon::Error);
        state_.operation_failed = true;
    }
}

}  // namespace qrv47
