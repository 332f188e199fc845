#pragma once
// The production log: one CSV line per pager programmed, appended to a file that outlives the
// run, so a quality department can trace every pager to its capcodes, station and operator.
//
// Columns (the header row is written when the log is created):
//   time      local time, ISO 8601 with offset
//   pager     running number, continued across runs that append to the same log
//   capcode1, capcode2   as written, as text (="0001234") so spreadsheets keep leading zeros
//   outcome   ok, declined, write-error, verify-error, dry-run
//   table     the table file programmed
//   link      lpt or usb (simulated: lpt-simulated, usb-simulated)
//   port      the device or port address the board answered on
//   host, user   the programming station and who ran it
//   backup    the copy of the pager taken before the write, if any
//   message   what the operator was shown about that pager
// Text columns are always quoted, one line each, with control characters shown escaped and a
// leading ' before text a spreadsheet would run as a formula (see output_text.h).

#include <ctime>
#include <string>
#include <string_view>

#include "common/status.h"

namespace qrv47::station {

// What stays the same for every pager of a run.
struct LogContext {
    std::string table;
    std::string link;
    std::string port;
    std::string host;
    std::string user;
};

struct BatchRecord {
    std::time_t time = 0;
    int pager = 0;
    std::string capcode1;  // as written into that pager
    std::string capcode2;
    std::string outcome;  // ok, declined, write-error, verify-error, dry-run
    std::string backup;   // the backup file of this pager; empty when none was taken
    std::string message;  // what the operator was shown about that pager
    std::string job;      // the job's name, when the pager was one of a job's
    std::string label;    // the pager's label, when it has one
};

// Local time as ISO 8601 with its offset: "2024-05-01T14:03:07+02:00".
std::string iso8601_local(std::time_t time);
// A number kept as text by spreadsheets: ="0001234"; empty for none; anything but digits as
// csv_cell (output_text.h) writes outside text.
std::string csv_text_cell(const std::string& text);

std::string batch_log_header();
// The columns every log has had, the start of its header: job and label came later, and a log
// an older program began without them is still continued.
std::string batch_log_first_columns();
// One row, without its line end.
std::string batch_log_line(const BatchRecord& record, const LogContext& context);

// This machine's name and the user running the program, for the log's context.
std::string station_host();
std::string station_user();

// The pager number of a log's last row that has one, from the log's tail (any bytes: a
// crash may have cut the last line anywhere); 0 when no row has a number.  A run that
// appends to the log continues after it.
int last_pager_number_in(std::string_view tail);

// Whether `path` can take log lines, without writing any: for a front end that refuses to
// start without its log.
Status check_appendable(const std::string& path);

class ProductionLog {
public:
    // Checked before the first pager, so a run never programs pagers it cannot log: creates
    // the file with its header row, or finds the last pager number in an existing one.
    Status open(const std::string& path, LogContext context);
    bool is_open() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    // The number the next record gets.
    int next_pager() const { return next_pager_; }
    // The window may open another table or find the board on another port between pagers.
    void set_context(LogContext context) { context_ = std::move(context); }
    const LogContext& context() const { return context_; }
    // Numbers the record and appends it.  A failure (a full disk) is returned, never dropped.
    Status append(BatchRecord& record);

private:
    std::string path_;
    LogContext context_;
    int next_pager_ = 1;
};

}  // namespace qrv47::station
