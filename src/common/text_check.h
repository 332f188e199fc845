#pragma once
// Text from outside (a value typed or given on a command line, a line of a file, a label a
// scanner typed) checked whole before anything is done with it, and shown so a person can
// read it whatever it holds.  Every door that takes such text uses these, so a control
// character is never acted on as a key and no register row holds text that is not UTF-8.
//
// The characters taken as controls everywhere: C0 (below U+0020), DEL, C1 (U+0080-U+009F),
// the line and paragraph separators U+2028/U+2029, and the bidirectional embeddings,
// overrides and isolates (U+202A-U+202E, U+2066-U+2069), which reorder what a terminal shows.
//
// Inline: the small interface library every layer shares has no sources of its own.

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace qrv47 {

// The length of the well-formed UTF-8 sequence at `at`, its code point in `cp`; 0 when the
// byte there starts none (a stray continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a sequence cut short).
inline std::size_t utf8_at(std::string_view s, std::size_t at, char32_t& cp) {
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

inline bool is_control_character(char32_t cp) {
    return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029 ||
           (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

// A single byte that is a control whatever the text's encoding: C0 and DEL.  Text already in
// the pager's single-byte character set (where 0x80-0x9F are printable) is checked by this.
inline bool is_control_byte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

// One control as a person reads it: TAB, LF and CR as \t \n \r, other C0 controls and DEL as
// \xNN (ESC as \x1B), the others as \uNNNN.
inline std::string shown_control(char32_t cp) {
    if (cp == '\t') return "\\t";
    if (cp == '\n') return "\\n";
    if (cp == '\r') return "\\r";
    char buf[12];
    std::snprintf(buf, sizeof buf, cp <= 0x7F ? "\\x%02X" : "\\u%04X", static_cast<unsigned>(cp));
    return buf;
}

// Calls `keep(bytes)` for each run of inert text, `control(cp)` for each control and
// `invalid(byte)` for each byte that is not part of valid UTF-8.
template <typename Keep, typename Control, typename Invalid>
void walk_text(std::string_view s, Keep keep, Control control, Invalid invalid) {
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        const std::size_t n = utf8_at(s, i, cp);
        if (n == 0)
            invalid(static_cast<unsigned char>(s[i++]));
        else if (is_control_character(cp))
            control(cp), i += n;
        else
            keep(s.substr(i, n)), i += n;
    }
}

// `text` with its controls as shown_control() shows them and each byte that is not part of
// valid UTF-8 as \xNN; ordinary text, UTF-8 included, as it is.  For reading, not parsing
// back: a backslash stays as it is.
inline std::string shown_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    walk_text(
        text, [&](std::string_view keep) { out += keep; },
        [&](char32_t cp) { out += shown_control(cp); },
        [&](unsigned char b) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        });
    return out;
}

// A text as a database keeps it: unchanged when it is UTF-8 without NUL (line breaks and
// all), else as shown_text() shows it.  For what the program names itself (a path, a
// message), never for what a person typed, which is refused instead (text_refusal()).
inline std::string storable_text(std::string_view text) {
    bool fine = true;
    walk_text(
        text, [](std::string_view) {}, [&](char32_t cp) { fine = fine && cp != 0; },
        [&](unsigned char) { fine = false; });
    return fine ? std::string(text) : shown_text(text);
}

// What is wrong with a text that must be one line of UTF-8: the first byte that is not part
// of valid UTF-8, or the first control character.
struct TextFault {
    enum class Kind { NotUtf8, Control };
    Kind kind = Kind::Control;
    std::size_t character = 0;  // where, counted in characters from 1
    char32_t code = 0;          // the control's code point, or the byte that is not UTF-8

    // "U+000D is a control character (CR, character 3)",
    // "byte 0xFF is not valid UTF-8 (character 1)".
    std::string what() const {
        char buf[80];
        if (kind == Kind::NotUtf8) {
            std::snprintf(buf, sizeof buf, "byte 0x%02X is not valid UTF-8 (character %zu)",
                          static_cast<unsigned>(code), character);
            return buf;
        }
        const char* name = code == '\r'   ? "CR, "
                           : code == '\n' ? "LF, "
                           : code == '\t' ? "TAB, "
                           : code == 0    ? "NUL, "
                           : code == 0x1B ? "ESC, "
                           : code == 0x7F ? "DEL, "
                                          : "";
        std::snprintf(buf, sizeof buf, "U+%04X is a control character (%scharacter %zu)",
                      static_cast<unsigned>(code), name, character);
        return buf;
    }
};

inline std::optional<TextFault> text_fault(std::string_view text) {
    std::size_t character = 0;
    for (std::size_t i = 0; i < text.size();) {
        ++character;
        char32_t cp = 0;
        const std::size_t n = utf8_at(text, i, cp);
        if (n == 0)
            return TextFault{TextFault::Kind::NotUtf8, character,
                             static_cast<unsigned char>(text[i])};
        if (is_control_character(cp)) return TextFault{TextFault::Kind::Control, character, cp};
        i += n;
    }
    return std::nullopt;
}

// The one sentence that refuses such a text, naming it as `what` ("the label", "the value"):
// byte 0xFF is not valid UTF-8 (character 1) in the label "\xFF\xFE"
inline std::string refused_text_message(std::string_view what, std::string_view text,
                                        const TextFault& fault) {
    return fault.what() + " in " + std::string(what) + " \"" + shown_text(text) + "\"";
}

// nullopt when `text` is one line of UTF-8 without controls, else the sentence that refuses it.
inline std::optional<std::string> text_refusal(std::string_view what, std::string_view text) {
    if (const auto fault = text_fault(text)) return refused_text_message(what, text, *fault);
    return std::nullopt;
}

// A text and what it is called in a refusal ("the label").
struct NamedText {
    const char* what;
    std::string_view text;
};

// The sentence that refuses the first of `texts` that is not one line of UTF-8 text; nullopt
// when each is.  Empty texts pass: whether one is needed is for its caller to say.
inline std::optional<std::string> text_refusal(std::initializer_list<NamedText> texts) {
    for (const NamedText& t : texts)
        if (auto why = text_refusal(t.what, t.text)) return why;
    return std::nullopt;
}

}  // namespace qrv47
