/*
 * Checks how capcode clashes are found in a pager image. duplicate_enabled_capcodes looks for two
 * enabled slots holding one value. BatchCapcodes, started from a batch's first pager, reports
 * before a pager whose stepped-up capcode would repeat a value in the same pager, or one it gave
 * to an earlier pager of the batch. pager_with builds the images, and the batch test steps the
 * image itself between checks.
 */
#include "image/capcode_clash.h"

#include <gtest/gtest.h>

#include <vector>

#include "image/capcode.h"

namespace qrv47 {
namespace {

// Slots given as value, or 0 for a disabled slot.
PagerImage pager_with(const std::vector<std::uint32_t>& values) {
    PagerImage img{};
    int slot = 0;
    for (std::uint32_t v : values) {
        // A disabled slot still stores a value, 777, so the tests also show that disabled values
        // are not compared.
        store_capcode(img, slot, v == 0 ? 777 : v);
        // The enable flag is the 0x80 bit of the slot's first capcode byte, set only for non-zero
        // entries.
        if (v != 0) img[capcode_address(slot)] |= 0x80;
        ++slot;
    }
    return img;
}

TEST(CapcodeClash, TwoEnabledCapcodesWithOneValueAreFound) {
    EXPECT_FALSE(duplicate_enabled_capcodes(pager_with({1000, 1001, 0, 0, 0, 0})));
    // Disabled slots carry any value without harm.
    EXPECT_FALSE(duplicate_enabled_capcodes(pager_with({1000, 0, 0, 0, 0, 0})));
    // Zero-based slots 1 and 5 both hold 1001; the text numbers them from one and pads the value
    // to seven digits.
    const auto clash = duplicate_enabled_capcodes(pager_with({1000, 1001, 0, 0, 0, 1001}));
    ASSERT_TRUE(clash);
    EXPECT_EQ(clash->slot, 1);
    EXPECT_EQ(clash->other, 5);
    EXPECT_EQ(duplicate_capcode_text(*clash), "Capcode 2 and capcode 6 are both 0001001");
}

TEST(CapcodeClash, ABatchStopsBeforeAnIncreaseRunsIntoAnotherCapcode) {
    struct Case {
        const char* what;
        std::vector<std::uint32_t> first;  // the batch's first pager
        bool increase1, increase2;
        int good_pagers;  // how many pagers pass before the clash; -1: none within 10
        const char* message;
    };
    // Traced: in the first case pager 0 holds 1234500/1234501 and passes; after one step capcode 1
    // is 1234501, which capcode 2 had on pager 0, so good is 1. In the group case slot 0 passes
    // 1000 to 1003 and clashes at 1004 with slot 3, so good is 4.
    const std::vector<Case> cases = {
        {"capcode 1 walks into capcode 2's earlier values",
         {1234500, 1234501},
         true,
         true,
         1,
         "Capcode 1 would be 1234501, which capcode 2 already gave to an earlier pager of this "
         "batch; the batch stops before this pager."},
        {"the same from the other side",
         {1234503, 1234500},
         true,
         true,
         3,
         "Capcode 2 would be 1234503, which capcode 1 already gave to an earlier pager of this "
         "batch; the batch stops before this pager."},
        {"capcode 1 reaches a group capcode of the same pager",
         {1000, 0, 0, 1004},
         true,
         false,
         4,
         "Capcode 1 would be 0001004, the value of capcode 4 in the same pager; the batch stops "
         "before this pager."},
        {"apart by more than the batch goes", {1000, 5000}, true, true, -1, ""},
        {"a disabled capcode (holding 777) is no obstacle", {770, 0}, true, false, -1, ""},
        {"capcode 2 alone moves away from capcode 1", {1000, 1001}, false, true, -1, ""},
        {"capcode 2 alone reaches capcode 1",
         {1000, 998},
         false,
         true,
         2,
         "Capcode 2 would be 0001000, the value of capcode 1 in the same pager; the batch stops "
         "before this pager."},
    };
    for (const Case& c : cases) {
        PagerImage img = pager_with(c.first);
        BatchCapcodes batch;
        batch.start(img, c.increase1, c.increase2);
        int good = 0;
        std::optional<CapcodeClash> clash;
        // Each pass checks the current pager first and only then steps the chosen slots 0 and 1 by
        // one, so good counts pagers that passed; a clash on the first check leaves it at 0.
        for (; good < 10; ++good) {
            clash = batch.clash(img);
            if (clash) break;
            for (int slot = 0; slot < 2; ++slot)
                if (slot == 0 ? c.increase1 : c.increase2)
                    store_capcode(img, slot, read_capcode_value(img, slot) + 1);
        }
        // Cases marked -1 need no clash within ten pagers; their message is not used.
        if (c.good_pagers < 0) {
            EXPECT_FALSE(clash) << c.what;
            continue;
        }
        ASSERT_TRUE(clash) << c.what;
        EXPECT_EQ(good, c.good_pagers) << c.what;
        EXPECT_EQ(batch_clash_message(*clash), c.message) << c.what;
    }
}

}  // namespace
}  // namespace qrv47
