#pragma once
// --trace: what goes over the programmer link, as timestamped hex lines on standard error, so
// a technician can see where a cable or a board stops answering.

#include <cstdint>
#include <functional>
#include <string>

#include "link/clock.h"
#include "link/lpt/lpt_bus.h"
#include "link/usb/usb_trace.h"

namespace qrv47::station {

// Where a front end wants trace lines: standard error, a log pane.
using LineSink = std::function<void(const std::string&)>;

// Every frame sent ('>') and received ('<') by the USB link.
class UsbFramePrinter : public UsbTraceObserver {
public:
    UsbFramePrinter(LineSink sink, Clock& clock)
        : sink_(std::move(sink)), clock_(clock), t0_(clock.millis()) {}
    void frame_sent(const std::uint8_t* bytes, std::size_t size) override;
    void frame_received(const std::uint8_t* bytes, std::size_t size) override;

private:
    LineSink sink_;
    Clock& clock_;
    std::uint32_t t0_;
};

// The parallel-port bus, one line per transaction — from a START to the STOP, a repeated
// START after the word address included — with the memory address of its first data byte.
// A long sequential read is cut into lines of one 16-byte page each.  ">A0 ack" is a byte
// sent and whether the memory acknowledged it; "<51 ack" a byte received and whether we asked
// for another.
//     0.012 @0x3E1 START >A6 ack >E1 ack START >A7 ack <51 nak STOP
//     0.020 @0x010 START >A0 ack >10 ack >FF ack ... (16 data bytes) STOP
class LptBusPrinter {
public:
    LptBusPrinter(LineSink sink, Clock& clock)
        : sink_(std::move(sink)), clock_(clock), t0_(clock.millis()) {}
    ~LptBusPrinter() { flush(); }
    void on_event(const LptTraceEvent& event);
    // Prints a transaction still open (the bus left without STOP).
    void flush();

private:
    LineSink sink_;
    Clock& clock_;
    std::uint32_t t0_;
    void data_byte();
    void start_line();

    enum class Phase { Idle, Select, WordAddress, Data };
    std::string line_;
    std::uint32_t line_time_ = 0;
    int line_address_ = -1;  // of the line's first data byte (or the address set), -1 none
    int line_data_ = 0;      // data bytes on this line
    Phase phase_ = Phase::Idle;
    std::uint8_t select_ = 0;
    int address_ = -1;  // of the next data byte, once a word address has been sent
};

// "     0.012": seconds since the trace began, as the USB trace shows them.
std::string trace_time(std::uint32_t elapsed_ms);
// " START", " >A0 ack", " <51 nak", " STOP".
std::string lpt_event_text(const LptTraceEvent& event);

}  // namespace qrv47::station
