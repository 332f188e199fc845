/*
 * Turns the bytes of a customer's list into UTF-8, choosing the encoding in a fixed order: a UTF-8
 * byte-order mark, a UTF-16 mark (little or big endian), valid UTF-8 without a mark, and finally
 * cp1252. The UTF-16 and cp1252 decoders convert each code point through utf8_of and count line
 * ends, so that the first byte or unit that is no character is refused with its line.
 */
#include "station/list_encoding.h"

#include <cstdint>

#include "image/pc_text.h"
#include "station/output_text.h"

namespace qrv47::station {

namespace {

std::string at_line(int line, const std::string& what) {
    return "line " + std::to_string(line) + ": " + what;
}

// Two upper-case digits of the low byte: 129 gives "0x81".
std::string hex_byte(unsigned b) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[(b >> 4) & 15] + digits[b & 15];
}

// An odd count is refused before anything is decoded.
Status decode_utf16(std::string_view bytes, bool big_endian, DecodedText& out) {
    if (bytes.size() % 2)
        return Status::error(
            "the list is UTF-16 but ends in half a character (an odd number "
            "of bytes)");
    int line = 1;
    const auto unit = [&](std::size_t at) -> std::uint32_t {
        const auto b0 = static_cast<unsigned char>(bytes[at]);
        const auto b1 = static_cast<unsigned char>(bytes[at + 1]);
        // Little endian puts the second byte high: 0x41 0x00 gives 0x0041.
        return big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0;
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF)
            return Status::error(at_line(line, "half a UTF-16 character (a lone low surrogate)"));
        // A high surrogate joins the next unit: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. A high surrogate at the end reads 0 as its partner and is refused.
        if (c >= 0xD800 && c <= 0xDBFF) {
            const std::uint32_t low = i + 2 < bytes.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return Status::error(
                    at_line(line, "half a UTF-16 character (a high surrogate alone)"));
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low unit just used; the loop's own step covers the high one.
            i += 2;
        }
        if (c == '\n') ++line;
        out.text += utf8_of(c);
    }
    out.encoding = big_endian ? "UTF-16BE" : "UTF-16LE";
    return Status::ok();
}

// Windows-1252's characters for 0x80 to 0x9F; 0 where it has none.
constexpr std::uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

Status decode_cp1252(std::string_view bytes, DecodedText& out) {
    int line = 1;
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\n') ++line;
        std::uint32_t c = b;
        // Only 0x80 to 0x9F need the table; every other byte is the code point of the same number.
        if (b >= 0x80 && b < 0xA0) {
            c = kCp1252High[b - 0x80];
            if (!c)
                return Status::error(at_line(
                    line, "byte " + hex_byte(b) +
                              " is neither UTF-8 nor a character in cp1252 (save the list as "
                              "CSV UTF-8)"));
        }
        out.text += utf8_of(c);
    }
    out.encoding = "cp1252";
    return Status::ok();
}

}  // namespace

Status decode_list_bytes(std::string_view bytes, DecodedText& out) {
    // The decoders append to out.text, so it is cleared first.
    out = {};
    // The marks are tested before plain UTF-8, and UTF-8 with a mark that is not valid is refused
    // rather than read as cp1252. The marks are stripped before decoding.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        if (!valid_utf8(bytes))
            return Status::error(
                "the list starts with UTF-8's byte-order mark but is not UTF-8 "
                "(save the list as CSV UTF-8)");
        out.text.assign(bytes);
        out.encoding = "UTF-8 with BOM";
        return Status::ok();
    }
    if (bytes.substr(0, 2) == "\xFF\xFE") return decode_utf16(bytes.substr(2), false, out);
    if (bytes.substr(0, 2) == "\xFE\xFF") return decode_utf16(bytes.substr(2), true, out);
    // Plain ASCII passes here too and is reported as "UTF-8".
    if (valid_utf8(bytes)) {
        out.text.assign(bytes);
        out.encoding = "UTF-8";
        return Status::ok();
    }
    return decode_cp1252(bytes, out);
}

}  // namespace qrv47::station
