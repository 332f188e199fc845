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

// The parallel-port bus, one line per transaction: from a START to the STOP or the next
// (repeated) START.  ">A0 ack" is a byte sent and whether the memory acknowledged it;
// "<51 ack" a byte received and whether we asked for another.
//     0.012 START >A0 ack >E1 ack
//     0.013 START >A1 ack <51 nak STOP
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
    std::string line_;
};

// "     0.012": seconds since the trace began, as the USB trace shows them.
std::string trace_time(std::uint32_t elapsed_ms);
// " START", " >A0 ack", " <51 nak", " STOP".
std::string lpt_event_text(const LptTraceEvent& event);

}  // namespace qrv47::station
