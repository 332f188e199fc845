#pragma once
// Text between the people at the keyboard (Unicode, UTF-8 on a Linux terminal or in the
// window's widgets) and the image, whose Latin prompts hold one byte per character of the PC's
// single-byte character set (Windows code page 1252: Latin-1 with the typographic characters
// and the euro sign at 0x80-0x9F).  Both front ends go through here, so a character the set
// has not is refused the same way wherever it is typed.
//
// Plain functions, string in and result out, so they can also be driven by a fuzzer.

#include <cstdint>
#include <string>
#include <string_view>

namespace qrv47 {

struct PcText {
    std::string bytes;  // one byte per character, when `error` is empty
    std::string error;  // names the first character that cannot be stored, or bad UTF-8
    bool ok() const { return error.empty(); }
};

// UTF-8 text as single-byte PC characters.
PcText utf8_to_pc(std::string_view utf8);

// Text a person typed or pasted into a prompt, as single-byte PC characters: as utf8_to_pc,
// and only printable characters.  A control character (TAB, LF, ESC, the C1 controls the
// code page's unassigned bytes stand for) is refused by its code point: the pager cannot show
// it, and a table holding one would reach every terminal that prints the prompt.
PcText typed_text_to_pc(std::string_view utf8);

// Whether the PC character is printable (not a C0 or C1 control or DEL).
bool is_printable_pc(std::uint8_t pc);

// Single-byte PC characters as UTF-8 (every byte has a character, so this cannot fail).
std::string pc_to_utf8(std::string_view pc);

// The PC character's Unicode code point, and back (-1: the set has no such character).
char32_t pc_to_unicode(std::uint8_t pc);
int unicode_to_pc(char32_t c);

// One code point as UTF-8.
std::string utf8_of(char32_t c);

// The key codes of the on-screen Russian keyboard: 0 (the empty key), 32-93 and 95-126.
// Nothing else can enter a Russian prompt.
bool is_russian_key_code(int code);

}  // namespace qrv47
