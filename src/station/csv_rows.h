#pragma once
// A customer's list as a CSV file (RFC 4180) as spreadsheets save it: cells separated by
// commas, semicolons (Excel in many European locales) or tabs, whichever the header line uses
// most; a cell in double quotes may hold separators, line breaks and "" for a quote; a cell
// written ="..." (Excel's way to keep leading zeros, and how this program's own log writes
// capcodes) is its text; lines end in CRLF or LF; the encodings list_encoding.h reads.  The
// first line names the columns.  Used for a production job made from a list (one row per
// pager), by qrv47ctl and the window alike.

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
    char separator = ',';
    std::string encoding;  // as DecodedText names it
};

// Parses `bytes`.  Empty lines are skipped.  Every row has as many cells as the header: a row
// that stops early has empty cells at its end, and empty cells past the header's last column
// (a separator left at the end of a line) are dropped.  A refusal names the line: "line 7: the
// quote opened here is never closed".
Status parse_csv(std::string_view bytes, CsvTable& out);

// The file `path` names (a regular file of at most kCsvMaxBytes), parsed; a refusal starts
// with the path.
Status read_csv_file(const std::string& path, CsvTable& out);

// "read as list.csv: separator ';', encoding cp1252"
std::string read_as_text(const std::string& name, const CsvTable& table);

// The CSV text (UTF-8, LF line ends) that parse_csv() reads back as `header` and `rows` with
// `separator`: cells quoted where they must be.
std::string write_csv(const std::vector<std::string>& header,
                      const std::vector<std::vector<std::string>>& rows, char separator);

}  // namespace qrv47::station
