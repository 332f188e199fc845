/*
 * Each form passes the text to walk_text with three handlers: one for each run kept as it is, one
 * for each control code point, and one for each byte that is not part of valid UTF-8. The forms
 * differ only in what those handlers append and in the quoting around the result.
 */
#include "station/output_text.h"

#include <cstdio>

// What is a control and how one is shown are common to every door.
#include "common/text_check.h"

namespace qrv47::station {

namespace {

std::string hex(const char* format, unsigned value) {
    char buf[12];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// The first characters OWASP names for CSV injection: a spreadsheet runs a cell that starts
// with one of them as a formula (or as the start of one, after a TAB or CR).
bool starts_formula(std::string_view text) {
    // Empty text has no first character, so an empty cell never gets the leading '.
    if (text.empty()) return false;
    switch (text[0]) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool valid_utf8(std::string_view text) {
    bool valid = true;
    walk_text(
        text, [](std::string_view) {}, [](char32_t) {}, [&](unsigned char) { valid = false; });
    return valid;
}

std::string terminal_text(std::string_view text) {
    return shown_text(text);
}

std::string csv_cell(std::string_view text) {
    // The ' goes inside the opening quote, so =1+1 becomes "'=1+1".
    std::string out = starts_formula(text) ? "\"'" : "\"";
    walk_text(
        text,
        [&](std::string_view keep) {
            for (char c : keep) {
                // An inner quote is doubled, so a"b becomes "a""b".
                if (c == '"') out += '"';
                out += c;
            }
        },
        [&](char32_t cp) { out += cp == '\r' || cp == '\n' ? " " : shown_control(cp); },
        [&](unsigned char b) { out += hex("\\x%02X", b); });
    return out + "\"";
}

std::string csv_word(std::string_view text) {
    // Empty text is not a word, so it is written as csv_cell writes it: "".
    bool word = !text.empty();
    for (char c : text)
        word = word && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.');
    // A word such as -x passes the character test but still starts a formula, so it is quoted with
    // its leading '.
    return word && !starts_formula(text) ? std::string(text) : csv_cell(text);
}

std::size_t text_columns(std::string_view text) {
    std::size_t n = 0;
    // Only UTF-8 continuation bytes (10xxxxxx) are left out, so each code point counts once: é (C3
    // A9) counts 1.
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    walk_text(
        text,
        [&](std::string_view keep) {
            for (char c : keep) {
                if (c == '"' || c == '\\') out += '\\';
                out += c;
            }
        },
        [&](char32_t cp) { out += hex("\\u%04x", static_cast<unsigned>(cp)); },
        [&](unsigned char) { out += "\\ufffd"; });
    return out + "\"";
}

std::string printed_text(std::string_view text) {
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    walk_text(
        text, [&](std::string_view keep) { out += keep; }, [&](char32_t) { out += kReplacement; },
        [&](unsigned char) { out += kReplacement; });
    return out;
}

}  // namespace qrv47::station
