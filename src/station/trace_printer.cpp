#include "station/trace_printer.h"

#include <cstdio>

namespace qrv47::station {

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

void LptBusPrinter::on_event(const LptTraceEvent& e) {
    // The bus reports a START once it is made; a new one closes the transaction before it.
    if (e.kind == LptTraceEvent::Kind::kStart) flush();
    if (line_.empty()) line_ = trace_time(clock_.millis() - t0_);
    line_ += lpt_event_text(e);
    if (e.kind == LptTraceEvent::Kind::kStop) flush();
}

void LptBusPrinter::flush() {
    if (line_.empty()) return;
    sink_(line_);
    line_.clear();
}

}  // namespace qrv47::station
