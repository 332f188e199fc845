#pragma once
// Watching the USB link's frames, for a command-line trace or a test.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

#include "link/clock.h"

namespace qrv47 {

class UsbTraceObserver {
public:
    virtual ~UsbTraceObserver() = default;
    // A frame just handed to the port.
    virtual void frame_sent(const std::uint8_t* bytes, std::size_t size) = 0;
    // Bytes just taken from the port as one answer (a short read shows as fewer bytes).
    virtual void frame_received(const std::uint8_t* bytes, std::size_t size) = 0;
};

// "    12.345 > 4D 6F 72 ..." ('>' sent, '<' received), seconds since the trace began.
std::string format_trace_line(std::uint32_t elapsed_ms, bool sent, const std::uint8_t* bytes,
                              std::size_t size);

// Prints every frame as one timestamped hex line.
class UsbHexTrace : public UsbTraceObserver {
public:
    UsbHexTrace(std::ostream& out, Clock& clock) : out_(out), clock_(clock), t0_(clock.millis()) {}
    void frame_sent(const std::uint8_t* bytes, std::size_t size) override {
        print(true, bytes, size);
    }
    void frame_received(const std::uint8_t* bytes, std::size_t size) override {
        print(false, bytes, size);
    }

private:
    void print(bool sent, const std::uint8_t* bytes, std::size_t size) {
        out_ << format_trace_line(clock_.millis() - t0_, sent, bytes, size) << '\n';
    }
    std::ostream& out_;
    Clock& clock_;
    std::uint32_t t0_;
};

}  // namespace qrv47
