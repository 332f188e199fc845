// The production log's tail as a run that appends to it reads it: whatever the tail holds (a
// line cut by a crash, a spreadsheet's edits, bytes of anything), the last pager number is
// found without a crash and within what a log can hold; and a row the program writes after
// those bytes is the one a next run continues from.
//
// Input: the log's tail.

#include <cstddef>
#include <cstdint>
#include <string>

#include "station/batch_log.h"

using namespace qrv47;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    const std::string tail(reinterpret_cast<const char*>(data), size);
    const int found = station::last_pager_number_in(tail);
    if (found < 0 || found > 999999999) __builtin_trap();

    // A row of the program's own, numbered from the input, after a line break (the log's open
    // adds one where a crash cut the last line).
    station::BatchRecord record;
    record.pager = static_cast<int>(size % 1000000) + 1;
    record.capcode1 = "0001234";
    record.outcome = "ok";
    record.message = tail.substr(0, 64);  // outside text in the row's own cells
    station::LogContext context{tail.substr(0, 16), "usb", "/dev/ttyUSB0", "bench", "tech"};
    const std::string log = tail + "\n" + station::batch_log_line(record, context) + "\n";
    if (station::last_pager_number_in(log) != record.pager) __builtin_trap();
    return 0;
}
