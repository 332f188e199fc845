#include "station/output_text.h"

#include <cstdio>

namespace qrv47::station {

namespace {

// The length of the well-formed UTF-8 sequence at `at`, its code point in `cp`; 0 when the
// byte there starts none (a stray continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a sequence cut short).
std::size_t utf8_at(std::string_view s, std::size_t at, char32_t& cp) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b0 = byte(at);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t n = 0;
    // The second byte's range rules out overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (at + n > s.size()) return 0;
    for (std::size_t i = 1; i < n; ++i) {
        const unsigned char b = byte(at + i);
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    return n;
}

bool is_control(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

std::string hex(const char* format, unsigned value) {
    char buf[12];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

// One control as a terminal shows it.
std::string shown_control(char32_t cp) {
    if (cp == '\t') return "\\t";
    if (cp == '\n') return "\\n";
    if (cp == '\r') return "\\r";
    if (cp <= 0x7F) return hex("\\x%02X", static_cast<unsigned>(cp));
    return hex("\\u%04X", static_cast<unsigned>(cp));
}

// Calls `keep(bytes)` for each run of inert text, `control(cp)` for each control and
// `invalid(byte)` for each byte that is not part of valid UTF-8.
template <typename Keep, typename Control, typename Invalid>
void walk(std::string_view s, Keep keep, Control control, Invalid invalid) {
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        const std::size_t n = utf8_at(s, i, cp);
        if (n == 0)
            invalid(static_cast<unsigned char>(s[i++]));
        else if (is_control(cp))
            control(cp), i += n;
        else
            keep(s.substr(i, n)), i += n;
    }
}

// The first characters OWASP names for CSV injection: a spreadsheet runs a cell that starts
// with one of them as a formula (or as the start of one, after a TAB or CR).
bool starts_formula(std::string_view text) {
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
    walk(
        text, [](std::string_view) {}, [](char32_t) {}, [&](unsigned char) { valid = false; });
    return valid;
}

std::string terminal_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    walk(
        text, [&](std::string_view keep) { out += keep; },
        [&](char32_t cp) { out += shown_control(cp); },
        [&](unsigned char b) { out += hex("\\x%02X", b); });
    return out;
}

std::string csv_cell(std::string_view text) {
    std::string out = starts_formula(text) ? "\"'" : "\"";
    walk(
        text,
        [&](std::string_view keep) {
            for (char c : keep) {
                if (c == '"') out += '"';
                out += c;
            }
        },
        [&](char32_t cp) { out += cp == '\r' || cp == '\n' ? " " : shown_control(cp); },
        [&](unsigned char b) { out += hex("\\x%02X", b); });
    return out + "\"";
}

std::string csv_word(std::string_view text) {
    bool word = !text.empty();
    for (char c : text)
        word = word && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.');
    return word && !starts_formula(text) ? std::string(text) : csv_cell(text);
}

std::size_t text_columns(std::string_view text) {
    std::size_t n = 0;
    for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    out.reserve(text.size() + 2);
    walk(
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
    walk(
        text, [&](std::string_view keep) { out += keep; }, [&](char32_t) { out += kReplacement; },
        [&](unsigned char) { out += kReplacement; });
    return out;
}

}  // namespace qrv47::station
