#pragma once
// Function-bit settings of the capcodes: enable, priority alert, message display and message
// type of functions A-D of capcodes 1-4, and the single set of capcodes 5 and 6.
//
// Capcodes 1-4 are addressed by a group index, as the "Fun. Bit" buttons number them:
// group 3 is capcode 1, groups 0, 1, 2 are capcodes 2, 3, 4.

#include <array>
#include <cstdint>
#include <string>

#include "image/pager_image.h"

namespace qrv47 {

inline constexpr int kFunctions = 4;  // A, B, C, D
inline constexpr int kGroups = 4;
inline constexpr int kDisplayCodes = 5;
inline constexpr int kTypeEntries = 16;

int group_of_capcode(int capcode);  // capcode 1..4 -> group
int capcode_of_group(int group);    // group 0..3 -> capcode

// Where a group's settings live.
struct GroupAddresses {
    int enable;       // bits 0-3, A = bit 0
    int priority;     // bits 7-4, A = bit 7
    int display;      // two bytes: A high, B low nibble, then C, D
    int type;         // four bytes, A to D
};
GroupAddresses group_addresses(int group);

bool function_enabled(const PagerImage& image, int group, int function);
void set_function_enabled(PagerImage& image, int group, int function, bool on);
bool function_priority(const PagerImage& image, int group, int function);
void set_function_priority(PagerImage& image, int group, int function, bool on);
std::uint8_t function_display(const PagerImage& image, int group, int function);
void set_function_display(PagerImage& image, int group, int function, std::uint8_t code);
std::uint8_t function_type(const PagerImage& image, int group, int function);
void set_function_type(PagerImage& image, int group, int function, std::uint8_t code);
// Bits 0-3 of the enable byte are all clear: the capcode would accept no page.
bool group_has_no_function(const PagerImage& image, int group);

// Display nibbles above 4 are not valid in capcodes 1-4; they are corrected to 2 ("Alpha").
// Returns whether anything changed.
bool correct_display_codes(PagerImage& image);

// Summary strings, A to D from left to right.
std::string enable_summary(const PagerImage& image, int group);
std::string priority_summary(const PagerImage& image, int group);
std::string display_summary(const PagerImage& image, int group);
std::string type_summary(const PagerImage& image, int group);

// List captions and the code <-> entry rules of the display and type lists.
const std::array<const char*, kDisplayCodes>& display_names();
const std::array<std::string, kTypeEntries>& type_names();
std::uint8_t type_code_of_entry(int entry);  // 0 -> 0, 15 -> 255, k -> k + 2
int type_entry_of_code(std::uint8_t code);   // 0 -> 0, 255 -> 15, c -> c - 2 (may be out of list)
// One function's character in the type summary: "P", "G", or the hexadecimal form of
// code - 2 ("1".."E"; code 1 gives "FFFF" as a 16-bit -1 would).
std::string type_summary_text(std::uint8_t code);
char display_summary_char(std::uint8_t code);

}  // namespace qrv47
