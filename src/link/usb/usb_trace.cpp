/*
 * Turns one frame into a timestamped text line: seconds and milliseconds since the trace began, a
 * direction mark, then each byte as two uppercase hex digits.
 */
#include "link/usb/usb_trace.h"

#include <cstdio>

namespace qrv47 {

std::string format_trace_line(std::uint32_t elapsed_ms, bool sent, const std::uint8_t* bytes,
                              std::size_t size) {
    char head[32];
    std::snprintf(head, sizeof head, "%6u.%03u %c", elapsed_ms / 1000, elapsed_ms % 1000,
                  sent ? '>' : '<');
    std::string line = head;
    static const char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < size; ++i) {
        line += ' ';
        // High nibble first, so byte 0x4D gives '4' then 'D'.
        line += kDigits[bytes[i] >> 4];
        line += kDigits[bytes[i] & 0x0F];
    }
    return line;
}

}  // namespace qrv47
