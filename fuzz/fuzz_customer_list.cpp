// A customer's list (CSV) as job new and the window's list dialog read it.
//
// Input: a first byte choosing the mode.  Even: the rest is a list file's bytes, read with the
// rest of its last line as a column mapping; it must never crash, and a refusal must say where
// (a line, a column, or the list as a whole).  Odd: the rest is cut into cells (0x01 ends a
// cell, 0x02 a row; the first row is the header), written as CSV with the separator and
// encoding the second byte chooses, and read back: the same header and rows must come back.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/text.h"
#include "station/csv_rows.h"
#include "station/list_columns.h"
#include "station/output_text.h"

using namespace qrv47;
using namespace qrv47::station;

namespace {

bool starts(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

void read_bytes(const std::string& bytes) {
    CsvTable table;
    const Status s = parse_csv(bytes, table);
    if (!s) {
        if (!starts(s.message(), "line ") && !starts(s.message(), "the list ")) __builtin_trap();
        return;
    }
    if (table.header.empty() || table.rows.empty()) __builtin_trap();
    for (const CsvRecord& r : table.rows) {
        if (r.cells.size() != table.header.size()) __builtin_trap();
        for (const std::string& cell : r.cells)
            if (!valid_utf8(cell)) __builtin_trap();
    }
    const std::string& map = table.rows.back().cells.back();
    ListColumns columns;
    const Status m = match_list_columns(table.header, map, columns);
    if (!m && !starts(m.message(), "column ") && !starts(m.message(), "columns ") &&
        !starts(m.message(), "the mapping "))
        __builtin_trap();
}

void put_utf16le(std::string& out, std::uint32_t c) {
    const auto unit = [&out](std::uint32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    if (c < 0x10000) {
        unit(c);
    } else {
        c -= 0x10000;
        unit(0xD800 + (c >> 10));
        unit(0xDC00 + (c & 0x3FF));
    }
}

// Valid UTF-8 as UTF-16LE with its mark.
std::string utf16le(const std::string& text) {
    std::string out = "\xFF\xFE";
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        put_utf16le(out, c);
        i += static_cast<std::size_t>(n);
    }
    return out;
}

void round_trip(std::uint8_t choice, const std::string& text) {
    if (!valid_utf8(text)) return;
    std::vector<std::vector<std::string>> rows(1);
    rows.back().emplace_back();
    for (const char c : text) {
        if (c == '\x01') {
            rows.back().emplace_back();
        } else if (c == '\x02') {
            rows.emplace_back();
            rows.back().emplace_back();
        } else {
            rows.back().back() += c;
        }
    }
    std::vector<std::string> header = rows.front();
    rows.erase(rows.begin());
    for (std::string& name : header) {
        name = trimmed(name);
        // A header names every column; a mark at the start would be read as the file's own.
        if (name.empty() || starts(name, "\xEF\xBB\xBF")) return;
    }
    // A row of empty cells is a blank line to a reader.
    std::vector<std::vector<std::string>> kept;
    for (std::vector<std::string>& row : rows) {
        row.resize(header.size());
        bool empty = true;
        for (const std::string& cell : row) empty = empty && trimmed(cell).empty();
        if (!empty) kept.push_back(row);
    }
    if (kept.empty()) return;
    const char separators[] = {',', ';', '\t'};
    const std::string csv = write_csv(header, kept, separators[choice % 3]);
    CsvTable back;
    const Status s = parse_csv((choice / 3) % 2 ? utf16le(csv) : csv, back);
    if (!s) {
        if (!starts(s.message(), "the list is larger")) __builtin_trap();
        return;
    }
    if (back.header != header || back.rows.size() != kept.size()) __builtin_trap();
    for (std::size_t k = 0; k < kept.size(); ++k)
        if (back.rows[k].cells != kept[k]) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2 || size > 1 << 16) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (data[0] % 2 == 0)
        read_bytes(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    else
        round_trip(data[1], rest);
    return 0;
}
