// Text made safe for a terminal, a CSV cell and a JSON string, with the readers that take it
// back: what can come back does, byte for byte, and what cannot is still inert.
//   terminal: no control byte and valid UTF-8 out; text with nothing to escape is unchanged,
//             and escaping twice changes nothing more.
//   CSV: the cell parsed by the program's own CSV reader gives the text back (with the ' a
//        formula gets) when the text had nothing to escape; always one line.
//   JSON: the literal decoded gives back any valid UTF-8 text, controls included.
//
// Input: the text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "station/csv_rows.h"
#include "station/output_text.h"

using namespace qrv47;

namespace {

void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A JSON string literal as json_string writes them (\" \\ \uXXXX below U+10000); false for
// anything else.
bool decode_json(const std::string& literal, std::string& out) {
    if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return false;
    for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
        const char c = literal[i];
        if (c == '"') return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i + 1 >= literal.size()) return false;
        const char e = literal[i];
        if (e == '"' || e == '\\') {
            out += e;
        } else if (e == 'u' && i + 5 < literal.size()) {
            const std::string hex = literal.substr(i + 1, 4);
            if (hex.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
            append_utf8(out, static_cast<std::uint32_t>(std::stoul(hex, nullptr, 16)));
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool utf8 = station::valid_utf8(text);

    const std::string shown = station::terminal_text(text);
    if (!station::valid_utf8(shown)) __builtin_trap();
    for (const char c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) __builtin_trap();
    if (station::terminal_text(shown) != shown) __builtin_trap();
    const bool plain = shown == text;  // valid UTF-8 with no control in it
    if (plain && !utf8) __builtin_trap();

    const std::string cell = station::csv_cell(text);
    if (cell.find('\n') != std::string::npos || cell.find('\r') != std::string::npos)
        __builtin_trap();
    if (!station::valid_utf8(cell)) __builtin_trap();
    station::CsvTable table;
    // An empty value alone on its line makes a row with nothing in it, which a reader of
    // lists refuses or passes over (so is one of spaces and line ends): only a value with
    // something in it is read back.
    const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
    if (!blank && !station::parse_csv("text\n" + cell + "\n", table)) __builtin_trap();
    // A one-column file names no separator: a reader that finds more semicolons or tabs than
    // commas in it reads those as one.  Only the comma's reading is the cell's.
    const bool read_back = !blank && table.separator == ',';
    if (read_back && (table.rows.size() != 1 || table.rows[0].cells.size() != 1))
        __builtin_trap();
    if (plain && read_back) {
        const bool formula =
            !text.empty() && std::string("=+-@").find(text[0]) != std::string::npos;
        if (table.rows[0].cells[0] != (formula ? "'" : "") + text) __builtin_trap();
    }

    const std::string json = station::json_string(text);
    if (!station::valid_utf8(json)) __builtin_trap();
    std::string decoded;
    if (!decode_json(json, decoded)) __builtin_trap();
    if (utf8 && decoded != text) __builtin_trap();
    if (!station::valid_utf8(decoded)) __builtin_trap();
    return 0;
}
