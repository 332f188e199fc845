#pragma once
// The production log of a batch: one CSV line per pager, appended, so a run can be traced
// pager by pager afterwards.

#include <ctime>
#include <string>

#include "common/status.h"

namespace qrv47::station {

struct BatchRecord {
    std::time_t time = 0;
    int pager = 0;         // 1 for the first pager of this run
    std::string capcode1;  // as written into that pager
    std::string capcode2;
    std::string outcome;  // ok, declined, write-error, verify-error
    std::string message;  // what the operator was shown about that pager
};

// Local time as ISO 8601 with its offset: "2024-05-01T14:03:07+02:00".
std::string iso8601_local(std::time_t time);
// Always quoted, inner quotes doubled.
std::string csv_quoted(const std::string& text);
// time,pager,capcode1,capcode2,outcome,"message" (no line end).
std::string batch_log_line(const BatchRecord& record);

// Appends one line.  Checked before the first pager too, so a run never programs pagers it
// cannot log.
Status append_line(const std::string& path, const std::string& line);
Status check_appendable(const std::string& path);

}  // namespace qrv47::station
