/*
 * Turns a spreadsheet-saved list into a header and rows. The bytes are first decoded to text by
 * decode_list_bytes, and the separator is chosen from the first non-blank line. A single index
 * then walks the text record by record and cell by cell. Quoted and ="..." cells are read by
 * quoted_text, which advances the shared index and line counter. The first non-blank record
 * becomes the header, and every later record is padded or checked against its width. write_csv
 * produces text that parse_csv reads back to the same cells.
 */
#include "station/csv_rows.h"

#include "common/text.h"
#include "fileio/regular_file.h"
#include "station/list_encoding.h"

namespace qrv47::station {

namespace {

// Refusals from parse_csv start with this "line N: " prefix, and read_csv_file relies on it to
// join the path with a space instead of a colon.
std::string at_line(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// The order sets the tie-break in header_separator: a count only wins when strictly larger, so at
// equal counts a comma beats a semicolon and a semicolon beats a tab.
constexpr char kSeparators[] = {',', ';', '\t'};

// The separator the header line uses most, outside quotes; a comma when it uses none (a list
// of one column).
char header_separator(std::string_view text) {
    // Each quote flips the state, so a doubled "" flips twice and leaves it unchanged. Separators
    // and newlines inside quotes are not counted. For example, `name;"a,b";x` counts two
    // semicolons and no comma.
    std::size_t count[3] = {0, 0, 0};
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n') break;
        for (int k = 0; k < 3; ++k)
            if (c == kSeparators[k]) ++count[k];
    }
    // With "name;capcode,x" the counts tie at one each, and the comma is returned because it comes
    // first.
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (count[k] > count[best]) best = k;
    return kSeparators[best];
}

// A quoted cell's text from just after its opening quote, up to and past its closing quote.
Status quoted_text(std::string_view text, std::size_t& i, int& line, std::string& cell) {
    // The error names the line where the quote opened, not where the text ran out. Newlines inside
    // the cell still advance `line`, so later records keep correct line numbers. A CR inside the
    // quotes is kept in the cell.
    const int opened = line;
    for (;;) {
        if (i >= text.size())
            return Status::error(at_line(opened, "the quote opened here is never closed"));
        const char c = text[i++];
        if (c == '"') {
            // A doubled quote is one literal quote; a single quote closes the cell, and `i` is
            // left just past it.
            if (i < text.size() && text[i] == '"') {
                cell += '"';
                ++i;
                continue;
            }
            return Status::ok();
        }
        if (c == '\n') ++line;
        cell += c;
    }
}

// A quoted cell holding ="..." is a spreadsheet's text formula too: its text.
void unwrap_formula(std::string& cell) {
    // The cell needs at least the three characters =" and a final quote. For example, `="0170051"`
    // becomes 0170051 and `="a""b"` becomes a"b.
    if (cell.size() < 3 || cell.compare(0, 2, "=\"") != 0 || cell.back() != '"') return;
    std::string inner;
    // The loop stops before the final quote, so cell[k + 1] is always in range when cell[k] is a
    // quote.
    for (std::size_t k = 2; k + 1 < cell.size(); ++k) {
        if (cell[k] == '"') {
            // A lone quote would close the text before the end of the cell, so the cell is not a
            // single text.
            if (cell[k + 1] != '"') return;  // not one text: left as written
            ++k;
        }
        inner += cell[k];
    }
    cell = std::move(inner);
}

// Cells holding only spaces count as empty. A `from` at or past the end gives true.
bool all_empty(const std::vector<std::string>& cells, std::size_t from) {
    for (std::size_t k = from; k < cells.size(); ++k)
        if (!trimmed(cells[k]).empty()) return false;
    return true;
}

}  // namespace

Status parse_csv(std::string_view bytes, CsvTable& out) {
    // The size limit is checked before decoding. kCsvMaxBytes >> 20 turns the byte limit into the
    // MB figure shown, which is 10 for 10 << 20.
    out = {};
    if (bytes.size() > kCsvMaxBytes)
        return Status::error("the list is larger than " + std::to_string(kCsvMaxBytes >> 20) +
                             " MB");
    DecodedText decoded;
    if (Status s = decode_list_bytes(bytes, decoded); !s) return s;
    out.encoding = decoded.encoding;
    const std::string_view text = decoded.text;
    // The separator is the header's, found after any blank lines before it.
    const std::size_t first = text.find_first_not_of("\r\n");
    const char sep = out.separator =
        header_separator(first == std::string_view::npos ? "" : text.substr(first));
    // A cell ends at the end of the text, at the separator, or at LF or CR. Checking CR lets a
    // CRLF end a plain cell.
    const auto ends_cell = [&](std::size_t at) {
        return at >= text.size() || text[at] == sep || text[at] == '\n' || text[at] == '\r';
    };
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
                ++i;
                if (Status s = quoted_text(text, i, line, cell); !s) return s;
                // The closing quote must be followed by a cell end. `"ab"c` is refused, not joined
                // into one cell.
                if (!ends_cell(i))
                    return Status::error(
                        at_line(line,
                                "text after a closing quote (a quote inside a quoted cell is "
                                "written \"\")"));
                // Only cells wrapped in quotes are unwrapped. Read from the file `"=""017"""`, the
                // cell holds ="017" and becomes 017.
                unwrap_formula(cell);
            } else if (i + 1 < text.size() && text[i] == '=' && text[i + 1] == '"') {
                // ="0170051" unquoted, as Excel and this program's own log write a capcode.
                i += 2;
                // This branch does not unwrap again, so `="=""x"""` gives the cell ="x". That is
                // how write_csv keeps such a cell through a round trip.
                if (Status s = quoted_text(text, i, line, cell); !s) return s;
                if (!ends_cell(i))
                    return Status::error(at_line(line, "text after the closing quote of =\"…\""));
            } else {
                // Plain cells keep their spaces; only header names are trimmed. A cell starting
                // with a space and then a quote falls here and is refused at the quote.
                while (!ends_cell(i)) {
                    if (text[i] == '"')
                        return Status::error(
                            at_line(line,
                                    "a quote inside a cell that does not start with one (quote the "
                                    "whole cell and write the quote \"\")"));
                    cell += text[i++];
                }
            }
            record.cells.push_back(std::move(cell));
            // A separator at the end of a line leads to one more pass that finds a cell end at
            // once, so the record gets a trailing empty cell.
            if (i < text.size() && text[i] == sep) {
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
        // The header is the first record that is not an empty line. Its line number is taken from
        // record.line, because `line` has already moved past it.
        if (!have_header) {
            // Empty names at the end: separators a spreadsheet left after the last column.
            while (record.cells.size() > 1 && trimmed(record.cells.back()).empty())
                record.cells.pop_back();
            for (std::size_t k = 0; k < record.cells.size(); ++k) {
                out.header.push_back(trimmed(record.cells[k]));
                if (out.header.back().empty())
                    return Status::error(at_line(record.line, "column " + std::to_string(k + 1) +
                                                                  " of the header has no name"));
            }
            have_header = true;
            continue;
        }
        // A line of separators only is as blank as an empty line (spreadsheets write them
        // for the empty rows under a list).
        if (all_empty(record.cells, 0)) continue;
        const std::size_t columns = out.header.size();
        // With a three-column header, `a,b,c,,` is accepted and cut to three cells, while
        // `a,b,c,d` is refused as 4 cells against 3.
        if (record.cells.size() > columns) {
            if (!all_empty(record.cells, columns))
                return Status::error(at_line(
                    record.line, "the row has " + std::to_string(record.cells.size()) +
                                     " cell(s); the header names " + std::to_string(columns)));
        }
        // Short rows are padded with empty strings, so every row's cells.size() equals
        // header.size().
        record.cells.resize(columns);
        // The check comes before the push, so at most kCsvMaxRows rows are kept and the next one
        // is refused.
        if (out.rows.size() == kCsvMaxRows)
            return Status::error("the list has more than " + std::to_string(kCsvMaxRows) + " rows");
        out.rows.push_back(std::move(record));
    }
    if (!have_header) return Status::error("the list is empty: its first line names the columns");
    if (out.rows.empty()) return Status::error("the list has a header but no rows");
    return Status::ok();
}

// On a refusal, `out` may already hold cells parsed before the error.
Status read_csv_file(const std::string& path, CsvTable& out) {
    out = {};
    // With Bound::Refuse, a file over the limit comes back as TooLarge rather than cut short, and
    // gets its own message.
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

std::string read_as_text(const std::string& name, const CsvTable& table) {
    // A tab is shown as the word "tab" because a literal tab between quotes would not be visible.
    const std::string sep =
        table.separator == '\t' ? "tab" : std::string("'") + table.separator + "'";
    return "read as " + name + ": separator " + sep + ", encoding " + table.encoding;
}

std::string write_csv(const std::vector<std::string>& header,
                      const std::vector<std::vector<std::string>>& rows, char separator) {
    std::string out;
    // An empty cell is written as nothing. A cell holding any of the three separators is quoted,
    // even one that is not `separator`, as is a cell holding a quote or a line break.
    const auto put = [&out](const std::string& cell) {
        // A cell starting with =" is written as =" plus its text with doubled quotes and a final
        // quote. The unquoted ="…" branch of parse_csv reads it back as the same cell, without
        // unwrapping.
        if (cell.rfind("=\"", 0) == 0) {
            // Quoted, it would read back as a formula's text: written as a formula instead.
            out += "=\"";
        } else if (cell.find_first_of(",;\t\"\r\n") == std::string::npos) {
            out += cell;
            return;
        } else {
            out += '"';
        }
        for (const char c : cell) {
            if (c == '"') out += '"';
            out += c;
        }
        out += '"';
    };
    const auto line = [&](const std::vector<std::string>& cells) {
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k) out += separator;
            put(cells[k]);
        }
        out += '\n';
    };
    // Every line, the last one included, ends in a single LF. Rows are written with the cells they
    // have, with no padding to the header's width.
    line(header);
    for (const auto& row : rows) line(row);
    return out;
}

}  // namespace qrv47::station
