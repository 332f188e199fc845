#pragma once
// A customer's list as a CSV file (RFC 4180): comma-separated cells, a cell in double quotes
// may hold commas, line breaks and "" for a quote; lines end in CRLF or LF; UTF-8, with or
// without a byte-order mark.  The first line names the columns.  Used for a production job
// made from a list (one row per pager), by qrv47ctl and the window alike.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"

namespace qrv47::station {

// A list is a few kilobytes per hundred pagers: anything this large is something else.
inline constexpr std::size_t kCsvMaxBytes = 10u << 20;
inline constexpr std::size_t kCsvMaxRows = 100000;

struct CsvRecord {
    int line = 0;  // where the record starts in the file, from 1
    std::vector<std::string> cells;
};

struct CsvTable {
    std::vector<std::string> header;  // the column names, spaces around them dropped
    std::vector<CsvRecord> rows;      // every record after the header, in order
};

// Parses `text`.  Empty lines are skipped; every other record has as many cells as the header.
// A refusal names the line: "line 7: the quote opened here is never closed".
Status parse_csv(std::string_view text, CsvTable& out);

// The file `path` names (a regular file of at most kCsvMaxBytes), parsed; a refusal starts
// with the path.
Status read_csv_file(const std::string& path, CsvTable& out);

}  // namespace qrv47::station
