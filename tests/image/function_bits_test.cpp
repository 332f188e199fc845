/*
 * Checks how capcodes map to function groups, where each group's bits sit in the image, and the
 * setters and summaries for the priority, display, type and enable bits. Most tests start from a
 * zeroed PagerImage, write through a setter, then compare raw bytes and summary strings.
 */
#include <gtest/gtest.h>

#include "image/function_bits.h"

namespace qrv47 {
namespace {

// Group numbers do not follow capcode order: capcode 1 is group 3 and capcode 4 is group 2. A
// group's four fields sit at scattered addresses, and capcode 4's enable and priority fields share
// byte 0x38E.
TEST(FunctionBits, GroupsAddressTheirCapcode) {
    EXPECT_EQ(group_of_capcode(1), 3);
    EXPECT_EQ(group_of_capcode(2), 0);
    EXPECT_EQ(capcode_of_group(2), 4);
    const GroupAddresses c1 = group_addresses(3);
    EXPECT_EQ(c1.enable, 0x0ED);
    EXPECT_EQ(c1.priority, 0x38F);
    EXPECT_EQ(c1.display, 0x0EE);
    EXPECT_EQ(c1.type, 0x35C);
    const GroupAddresses c4 = group_addresses(2);
    EXPECT_EQ(c4.enable, 0x38E);
    EXPECT_EQ(c4.priority, 0x38E);
    EXPECT_EQ(c4.display, 0x033);
    EXPECT_EQ(c4.type, 0x3A8);
}

TEST(FunctionBits, PriorityOfCapcode1LeavesCapcodes5And6) {
    PagerImage img{};
    img[0x38F] = 0x06;  // priorities of capcodes 5 and 6
    // Capcode 1's function A priority is bit 7 of 0x38F, so 0x06 | 0x80 gives 0x86 and the low
    // bits held by capcodes 5 and 6 stay as they were. Clearing it brings back 0x06.
    set_function_priority(img, 3, 0, true);
    EXPECT_EQ(img[0x38F], 0x86);
    EXPECT_EQ(priority_summary(img, 3), "v---");
    set_function_priority(img, 3, 0, false);
    EXPECT_EQ(img[0x38F], 0x06);
}

TEST(FunctionBits, DisplayNibblesAndCorrection) {
    PagerImage img{};
    // Display codes are nibbles. Group 0's A is the high nibble of 0x02F and its D is the low
    // nibble of 0x030, so 4 gives 0x40 and 1 gives 0x01.
    set_function_display(img, 0, 0, 4);  // capcode 2 A: Tone Only, high nibble of 0x02F
    set_function_display(img, 0, 3, 1);  // capcode 2 D: low nibble of 0x030
    EXPECT_EQ(img[0x02F], 0x40);
    EXPECT_EQ(img[0x030], 0x01);
    img[0x02F] = 0x49;  // B holds 9
    // The 9 in nibble B becomes 2 (0x49 to 0x42) and the call reports a change. A second call
    // finds nothing to correct and returns false.
    EXPECT_TRUE(correct_display_codes(img));
    EXPECT_EQ(img[0x02F], 0x42);
    EXPECT_EQ(display_summary(img, 0), "TANP");
    EXPECT_FALSE(correct_display_codes(img));
}

TEST(FunctionBits, TypeCodesAndTheirSummary) {
    // Entry indices and type codes are not the same numbers: entry 14 is code 16, entry 15 is code
    // 255, and code 3 maps back to entry 1.
    EXPECT_EQ(type_code_of_entry(0), 0);
    EXPECT_EQ(type_code_of_entry(14), 16);
    EXPECT_EQ(type_code_of_entry(15), 255);
    EXPECT_EQ(type_entry_of_code(255), 15);
    EXPECT_EQ(type_entry_of_code(3), 1);
    struct Case {
        std::uint8_t code;
        const char* text;
    };
    const Case cases[] = {{0, "P"}, {255, "G"}, {3, "1"}, {16, "E"},
                          {1, "FFFF"}, {2, "0"}, {17, "F"}, {254, "FC"}};
    for (const Case& c : cases) EXPECT_EQ(type_summary_text(c.code), c.text) << int(c.code);
    EXPECT_EQ(type_names()[0], "Personal");
    EXPECT_EQ(type_names()[10], "Mail Drop A");
    EXPECT_EQ(type_names()[15], "Group");
}

TEST(FunctionBits, EnablesAndTheNoFunctionRule) {
    PagerImage img{};
    // 0xF0 has only high bits set and a zero low nibble, so the group counts as having no
    // function. Enabling function 2 sets bit 2, giving 0xF4.
    img[0x38D] = 0xF0;  // capcode 3: priorities only
    EXPECT_TRUE(group_has_no_function(img, 1));
    set_function_enabled(img, 1, 2, true);
    EXPECT_EQ(img[0x38D], 0xF4);
    EXPECT_FALSE(group_has_no_function(img, 1));
    EXPECT_EQ(enable_summary(img, 1), "--v-");
}

}  // namespace
}  // namespace qrv47
