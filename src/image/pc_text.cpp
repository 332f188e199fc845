/*
 * Converts text between UTF-8 and the PC's single-byte character set, both ways through the one
 * 32-entry kHigh table for bytes 0x80-0x9F; every other byte equals its code point. utf8_to_pc
 * decodes code point by code point and stops at the first one it cannot decode or store, and
 * typed_text_to_pc then also refuses non-printable bytes. pc_to_utf8 goes the other way and cannot
 * fail.
 */
#include "image/pc_text.h"

#include <cstdio>

#include "common/text_check.h"

namespace qrv47 {

namespace {

// 0x80-0x9F of code page 1252.  The five positions the code page leaves unassigned map to the
// C1 control characters of the same number, as the platform's own conversion does, so every
// byte a table file holds still has a character and survives a round trip.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

// "%04X" pads to at least four hex digits, so 0x9D gives "U+009D" and 0x1F600 gives "U+1F600",
// well inside the 16-byte buffer.
std::string code_point_name(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

// The next code point of `s` from `i` (advanced past it); -1 for a malformed sequence.
long next_code_point(std::string_view s, std::size_t& i) {
    char32_t c = 0;
    const std::size_t n = utf8_at(s, i, c);
    // A zero length from utf8_at marks a malformed sequence; -1 in a long stays apart from every
    // char32_t value.
    if (n == 0) return -1;
    i += n;
    return static_cast<long>(c);
}

}  // namespace

char32_t pc_to_unicode(std::uint8_t pc) {
    // For example 0xE9 gives U+00E9 and 0x80 gives U+20AC (the euro sign).
    return pc >= 0x80 && pc <= 0x9F ? kHigh[pc - 0x80] : static_cast<char32_t>(pc);
}

int unicode_to_pc(char32_t c) {
    // U+0080-U+009F come back only when kHigh lists them: U+0081 gives 0x81, but U+0080 gives -1
    // because 0x80 holds the euro sign.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int k = 0; k < 32; ++k)
        if (kHigh[k] == c) return 0x80 + k;
    return -1;
}

// The byte count follows the range: U+20AC is below 0x10000, so it takes three bytes, E2 82 AC.
std::string utf8_of(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

// The error message counts the byte position from 1. On any error the bytes are cleared, so a
// caller never gets part of the text.
PcText utf8_to_pc(std::string_view utf8) {
    PcText out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        const std::size_t at = i;
        const long c = next_code_point(utf8, i);
        if (c < 0) {
            out.error = "the text is not valid UTF-8 (byte " + std::to_string(at + 1) + ")";
            out.bytes.clear();
            return out;
        }
        const int pc = unicode_to_pc(static_cast<char32_t>(c));
        if (pc < 0) {
            out.error = "\"" + utf8_of(static_cast<char32_t>(c)) + "\" (" +
                        code_point_name(static_cast<char32_t>(c)) +
                        ") is not a character of the PC character set the prompts use";
            out.bytes.clear();
            return out;
        }
        out.bytes += static_cast<char>(pc);
    }
    return out;
}

bool is_printable_pc(std::uint8_t pc) {
    return !is_control_character(pc_to_unicode(pc));
}

PcText typed_text_to_pc(std::string_view utf8) {
    // The printable check runs only after the whole text has converted, so bad UTF-8 is reported
    // before any control character.
    PcText out = utf8_to_pc(utf8);
    if (!out.ok()) return out;
    for (const char b : out.bytes) {
        const auto pc = static_cast<std::uint8_t>(b);
        if (is_printable_pc(pc)) continue;
        // The error names the code point, not the byte: TAB gives "U+0009", and byte 0x81 gives
        // "U+0081".
        out.error = code_point_name(pc_to_unicode(pc)) +
                    " is a control character, which the pager cannot show";
        out.bytes.clear();
        break;
    }
    return out;
}

std::string pc_to_utf8(std::string_view pc) {
    std::string out;
    // This is only a lower bound, because bytes 0x80 and above take two or three UTF-8 bytes.
    out.reserve(pc.size());
    for (char b : pc) out += utf8_of(pc_to_unicode(static_cast<std::uint8_t>(b)));
    return out;
}

bool is_russian_key_code(int code) {
    // This is the same rule as is_russian_key, but it takes an int, so a value outside 0-255 gives
    // false.
    return code == 0 || (code >= 32 && code <= 126 && code != 94);
}

}  // namespace qrv47
