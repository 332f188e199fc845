#include "station/csv_rows.h"

#include "common/text.h"
#include "fileio/regular_file.h"
#include "station/output_text.h"

namespace qrv47::station {

namespace {

std::string at_line(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

}  // namespace

Status parse_csv(std::string_view text, CsvTable& out) {
    out = {};
    if (text.size() > kCsvMaxBytes)
        return Status::error("the list is larger than " + std::to_string(kCsvMaxBytes >> 20) +
                             " MB");
    // A byte-order mark spreadsheets put first is no part of the first column's name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t i = 0;
    int line = 1;
    bool have_header = false;
    while (i < text.size()) {
        CsvRecord record;
        record.line = line;
        // An empty line is no record: a blank line a person left between rows.
        if (text[i] == '\n' || (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += text[i] == '\r' ? 2 : 1;
            ++line;
            continue;
        }
        for (;;) {
            std::string cell;
            if (i < text.size() && text[i] == '"') {
                const int opened = line;
                ++i;
                for (;;) {
                    if (i >= text.size())
                        return Status::error(
                            at_line(opened, "the quote opened here is never closed"));
                    const char c = text[i++];
                    if (c == '"') {
                        if (i < text.size() && text[i] == '"') {
                            cell += '"';
                            ++i;
                            continue;
                        }
                        break;
                    }
                    if (c == '\n') ++line;
                    cell += c;
                }
                if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r')
                    return Status::error(
                        at_line(line,
                                "text after a closing quote (a quote inside a quoted cell is "
                                "written \"\")"));
            } else {
                while (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                    if (text[i] == '"')
                        return Status::error(
                            at_line(line,
                                    "a quote inside a cell that does not start with one (quote the "
                                    "whole cell and write the quote \"\")"));
                    cell += text[i++];
                }
            }
            if (!valid_utf8(cell))
                return Status::error(
                    at_line(line, "the text is not UTF-8 (save the list as CSV UTF-8)"));
            record.cells.push_back(std::move(cell));
            if (i < text.size() && text[i] == ',') {
                ++i;
                continue;
            }
            break;
        }
        if (i < text.size()) {
            // The record's end: LF or CRLF.
            if (text[i] == '\r') {
                if (i + 1 >= text.size() || text[i + 1] != '\n')
                    return Status::error(
                        at_line(line, "a carriage return without a line feed after it"));
                ++i;
            }
            ++i;
            ++line;
        }
        if (!have_header) {
            for (std::size_t k = 0; k < record.cells.size(); ++k) {
                out.header.push_back(trimmed(record.cells[k]));
                if (out.header.back().empty())
                    return Status::error(at_line(record.line, "column " + std::to_string(k + 1) +
                                                                  " of the header has no name"));
            }
            have_header = true;
            continue;
        }
        if (record.cells.size() != out.header.size())
            return Status::error(at_line(record.line, "the row has " +
                                                          std::to_string(record.cells.size()) +
                                                          " cell(s); the header names " +
                                                          std::to_string(out.header.size())));
        if (out.rows.size() == kCsvMaxRows)
            return Status::error("the list has more than " + std::to_string(kCsvMaxRows) + " rows");
        out.rows.push_back(std::move(record));
    }
    if (!have_header) return Status::error("the list is empty: its first line names the columns");
    if (out.rows.empty()) return Status::error("the list has a header but no rows");
    return Status::ok();
}

Status read_csv_file(const std::string& path, CsvTable& out) {
    out = {};
    const fileio::FileRead r = fileio::read_regular_file(path, kCsvMaxBytes, fileio::Bound::Refuse);
    if (r.outcome == fileio::FileRead::TooLarge)
        return Status::error(path + ": the list is larger than " +
                             std::to_string(kCsvMaxBytes >> 20) + " MB");
    if (r.outcome != fileio::FileRead::Ok)
        return Status::error("cannot read " + path + ": " + r.error);
    const std::string_view text(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size());
    if (Status s = parse_csv(text, out); !s)
        return Status::error(path + (s.message().rfind("line ", 0) == 0 ? " " : ": ") +
                             s.message());
    return Status::ok();
}

}  // namespace qrv47::station
