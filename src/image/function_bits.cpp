/*
 * Maps capcodes 1-4 to group indexes and each group to the image addresses of its enable,
 * priority, display and type settings. The accessors read and write single functions' bits,
 * nibbles and bytes at those addresses. Capcodes 2-4 lie at fixed strides from shared base
 * addresses, while capcode 1 (group 3) has addresses of its own. The summary and list helpers turn
 * stored codes into the characters and captions the user sees.
 */
#include "image/function_bits.h"

#include <cstdio>

#include "image/addresses.h"

namespace qrv47 {

namespace {
constexpr int kGroupCapcode1 = 3;
}

// Capcode 1 goes to group 3 and capcodes 2-4 to groups 0-2. capcode_of_group is the exact inverse
// over 1..4 and 0..3.
int group_of_capcode(int capcode) { return capcode == 1 ? kGroupCapcode1 : capcode - 2; }
int capcode_of_group(int group) { return group == kGroupCapcode1 ? 1 : group + 2; }

GroupAddresses group_addresses(int group) {
    if (group == kGroupCapcode1)
        return {addr::kEnableCapcode1, addr::kPriorityCapcode1, addr::kDisplayCapcode1,
                addr::kTypeCapcode1};
    // For groups 0-2, enable and priority share one byte: enable uses bits 0-3 and priority bits
    // 7-4, so each setter must change only its own bit. Display takes two bytes and type four per
    // group; for example, group 2's type bytes start at kTypeCapcode2 + 8.
    return {addr::kEnablePriority + group, addr::kEnablePriority + group,
            addr::kDisplayCapcode2 + 2 * group, addr::kTypeCapcode2 + 4 * group};
}

namespace {
// Each display byte holds two functions: A and B in the first byte, C and D in the next. Even
// functions (A, C) take the high nibble; for example, D (3) is the low nibble of byte +1.
int display_byte(int group, int function) { return group_addresses(group).display + function / 2; }
int display_shift(int function) { return function % 2 == 0 ? 4 : 0; }
void set_bit(PagerImage& image, int address, int bit, bool on) {
    if (on)
        image[address] = static_cast<std::uint8_t>(image[address] | (1u << bit));
    else
        image[address] = static_cast<std::uint8_t>(image[address] & ~(1u << bit));
}
}  // namespace

bool function_enabled(const PagerImage& image, int group, int function) {
    return (image[group_addresses(group).enable] >> function) & 1u;
}
void set_function_enabled(PagerImage& image, int group, int function, bool on) {
    set_bit(image, group_addresses(group).enable, function, on);
}
bool function_priority(const PagerImage& image, int group, int function) {
    // Priority bits run the other way from enable: function A is bit 7 and D is bit 4.
    return (image[group_addresses(group).priority] >> (7 - function)) & 1u;
}
void set_function_priority(PagerImage& image, int group, int function, bool on) {
    set_bit(image, group_addresses(group).priority, 7 - function, on);
}
std::uint8_t function_display(const PagerImage& image, int group, int function) {
    return (image[display_byte(group, function)] >> display_shift(function)) & 0xFu;
}
void set_function_display(PagerImage& image, int group, int function, std::uint8_t code) {
    const int a = display_byte(group, function);
    const int shift = display_shift(function);
    // Only the chosen nibble is cleared, and the code is cut to four bits, so the partner
    // function's nibble is kept.
    image[a] = static_cast<std::uint8_t>((image[a] & ~(0xFu << shift)) | ((code & 0xFu) << shift));
}
std::uint8_t function_type(const PagerImage& image, int group, int function) {
    return image[group_addresses(group).type + function];
}
void set_function_type(PagerImage& image, int group, int function, std::uint8_t code) {
    image[group_addresses(group).type + function] = code;
}
bool group_has_no_function(const PagerImage& image, int group) {
    return (image[group_addresses(group).enable] & 0x0Fu) == 0;
}

bool correct_display_codes(PagerImage& image) {
    bool changed = false;
    // Covers all four groups, so capcode 1 (group 3) is checked as well.
    for (int g = 0; g < kGroups; ++g)
        for (int f = 0; f < kFunctions; ++f)
            if (function_display(image, g, f) > 4) {
                set_function_display(image, g, f, 2);
                changed = true;
            }
    return changed;
}

std::string enable_summary(const PagerImage& image, int group) {
    std::string s;
    for (int f = 0; f < kFunctions; ++f) s += function_enabled(image, group, f) ? 'v' : '-';
    return s;
}
std::string priority_summary(const PagerImage& image, int group) {
    std::string s;
    for (int f = 0; f < kFunctions; ++f) s += function_priority(image, group, f) ? 'v' : '-';
    return s;
}
char display_summary_char(std::uint8_t code) {
    static const char chars[] = {'N', 'P', 'A', 'I', 'T'};
    // Codes 0-4 pick N, P, A, I, T in the order of display_names. Any larger code shows '-'.
    return code < kDisplayCodes ? chars[code] : '-';
}
std::string display_summary(const PagerImage& image, int group) {
    std::string s;
    for (int f = 0; f < kFunctions; ++f) s += display_summary_char(function_display(image, group, f));
    return s;
}
std::string type_summary_text(std::uint8_t code) {
    if (code == 0) return "P";
    if (code == 255) return "G";
    // A 16-bit hexadecimal rendering of code - 2: code 1 is the only negative case.
    char buf[8];
    // Codes 3-16 give one digit, "1" to "E". Codes from 18 up give two digits; for example, 20
    // gives "12".
    std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<std::uint16_t>(code - 2)));
    return buf;
}
std::string type_summary(const PagerImage& image, int group) {
    std::string s;
    for (int f = 0; f < kFunctions; ++f) s += type_summary_text(function_type(image, group, f));
    return s;
}

const std::array<const char*, kDisplayCodes>& display_names() {
    static const std::array<const char*, kDisplayCodes> names{"STD Numeric", "PRC Numeric",
                                                               "Alpha", "Ideo", "Tone Only"};
    return names;
}
const std::array<std::string, kTypeEntries>& type_names() {
    static const std::array<std::string, kTypeEntries> names = [] {
        std::array<std::string, kTypeEntries> n;
        n[0] = "Personal";
        // Index k of the digit string is k itself in hexadecimal, so entries 1-14 read "Mail Drop
        // 1" to "Mail Drop E". The string's leading '0' is never used.
        for (int k = 1; k <= 14; ++k) n[k] = std::string("Mail Drop ") + "0123456789ABCDE"[k];
        n[15] = "Group";
        return n;
    }();
    return names;
}
std::uint8_t type_code_of_entry(int entry) {
    if (entry == 0) return 0;
    if (entry == 15) return 255;
    // Entries 1-14 give codes 3-16, whose type-summary digit matches the entry's caption.
    return static_cast<std::uint8_t>(entry + 2);
}
int type_entry_of_code(std::uint8_t code) {
    if (code == 0) return 0;
    if (code == 255) return 15;
    // Code 1 gives -1, and codes 18-254 give 16 or more, which lie outside the list's 0..15.
    return code - 2;
}

}  // namespace qrv47
