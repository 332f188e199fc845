/*
 * Turns link traffic into timestamped text lines passed to a sink. A USB frame becomes one line.
 * Parallel-port bus events are gathered into one line per transaction by a state machine (Idle,
 * Select, WordAddress, Data), which works out each line's memory address from the select byte and
 * the word address. Lines are printed on STOP, on the next START, after 16 data bytes, or when
 * `flush` is called.
 */
#include "station/trace_printer.h"

#include <cstdio>

namespace qrv47::station {

// For example, 12 ms gives "     0.012" and 1234567 ms gives "  1234.567".
std::string trace_time(std::uint32_t elapsed_ms) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%6u.%03u", elapsed_ms / 1000, elapsed_ms % 1000);
    return buf;
}

std::string lpt_event_text(const LptTraceEvent& e) {
    char buf[16];
    switch (e.kind) {
        case LptTraceEvent::Kind::kStart:
            return " START";
        case LptTraceEvent::Kind::kStop:
            return " STOP";
        case LptTraceEvent::Kind::kSent:
            std::snprintf(buf, sizeof buf, " >%02X %s", e.byte, e.ack ? "ack" : "nak");
            return buf;
        case LptTraceEvent::Kind::kReceived:
            std::snprintf(buf, sizeof buf, " <%02X %s", e.byte, e.ack ? "ack" : "nak");
            return buf;
    }
    return {};
}

void UsbFramePrinter::frame_sent(const std::uint8_t* bytes, std::size_t size) {
    sink_(format_trace_line(clock_.millis() - t0_, true, bytes, size));
}

void UsbFramePrinter::frame_received(const std::uint8_t* bytes, std::size_t size) {
    sink_(format_trace_line(clock_.millis() - t0_, false, bytes, size));
}

namespace {
constexpr int kBytesPerLine = 16;    // one page of the memory
// Masking wraps the next address from 0x7FF round to 0x000.
constexpr int kAddressMask = 0x7FF;  // the memory's 2048 bytes
}  // namespace

void LptBusPrinter::start_line() {
    if (line_.empty()) line_time_ = clock_.millis() - t0_;
}

// A read of 20 bytes from 0x010 prints 16 bytes at @0x010, then a second line at @0x020 for the
// rest.
void LptBusPrinter::data_byte() {
    if (line_data_ == kBytesPerLine) flush();  // a long sequential read: a line per page
    start_line();
    if (line_address_ < 0 || line_data_ == 0) line_address_ = address_;
    ++line_data_;
    if (address_ >= 0) address_ = (address_ + 1) & kAddressMask;
}

void LptBusPrinter::on_event(const LptTraceEvent& e) {
    using Kind = LptTraceEvent::Kind;
    switch (e.kind) {
        case Kind::kStart:
            // A repeated START that turns an addressed memory round to reading belongs to the
            // same transaction; any other START (a new page, a retried select) opens one.
            if (phase_ != Phase::Data || line_data_ > 0) flush();
            phase_ = Phase::Select;
            break;
        case Kind::kSent:
            if (phase_ == Phase::Select) {
                select_ = e.byte;
                // Write direction: the word address follows.  Read: data from the address set.
                phase_ = (e.byte & 1) == 0 ? Phase::WordAddress : Phase::Data;
            } else if (phase_ == Phase::WordAddress) {
                // Bits 1 to 3 of the select byte are the address's top three bits. Select A6 and
                // word E1 give (0x53 & 7) << 8 | 0xE1 = 0x3E1.
                address_ = ((select_ >> 1) & 0x7) << 8 | e.byte;
                line_address_ = address_;
                phase_ = Phase::Data;
            } else {
                data_byte();
            }
            break;
        case Kind::kReceived:
            data_byte();
            break;
        case Kind::kStop:
            break;
    }
    // Called after the handling above, so a line opened by this event takes this event's time.
    start_line();
    line_ += lpt_event_text(e);
    if (e.kind == Kind::kStop) {
        flush();
        phase_ = Phase::Idle;
    }
}

void LptBusPrinter::flush() {
    if (line_.empty()) return;
    // Seven spaces, as wide as " @0x3E1", so lines with and without an address stay in columns.
    char address[16] = "       ";
    if (line_address_ >= 0) std::snprintf(address, sizeof address, " @0x%03X", line_address_);
    sink_(trace_time(line_time_) + address + line_);
    line_.clear();
    line_address_ = -1;
    line_data_ = 0;
}

}  // namespace qrv47::station
