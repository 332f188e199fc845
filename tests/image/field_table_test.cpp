/*
 * Checks the field table, which maps setting names to places in the pager image, and the tag
 * strings that describe those places. A tag is "&H" plus a hex address, then bit, width and a
 * control kind, or just an address and a font flag for a prompt. decode_field then reads a field
 * according to its kind.
 */
#include <gtest/gtest.h>

#include <set>

#include "image/field_table.h"

namespace qrv47 {
namespace {

// Besides unique names, each tagged field's control and index pair may be bound at most once.
TEST(FieldTable, NamesAreUniqueAndControlsBoundOnce) {
    std::set<std::string_view> names;
    std::set<std::pair<std::string_view, int>> controls;
    for (const FieldDef& f : field_table()) {
        EXPECT_TRUE(names.insert(f.name).second) << f.name;
        if (f.is_tagged()) {
            EXPECT_TRUE(controls.insert({f.control, f.index}).second) << f.name;
        }
    }
}

TEST(FieldTable, EveryTaggedFieldFitsItsByte) {
    for (const FieldDef& f : field_table()) {
        if (!f.is_tagged()) continue;
        EXPECT_GE(f.address, 0) << f.name;
        EXPECT_LE(f.address, kImageUpperBound) << f.name;
        // A field may not cross into the next byte; bit 4 with width 2 uses bits 4 and 5.
        EXPECT_LE(f.bit + f.width, 8) << f.name;
        if (f.kind == FieldKind::Cbo) {
            // A combo list may hold no more entries than its width can encode, for example four
            // for width 2.
            EXPECT_LE(f.entries.size(), 1u << f.width) << f.name;
        }
    }
}

TEST(FieldTable, NamesTheCommandLineReliesOn) {
    for (const char* name : {"band", "frequency", "capcode1", "capcode6", "capcode1.enable",
                             "capcode6.enable", "access-code", "prompt-language", "baud",
                             "polarity", "read-time-out", "capcode3.C.type"})
        EXPECT_NE(find_field(name), nullptr) << name;
    const FieldDef* baud = find_field("baud");
    ASSERT_NE(baud, nullptr);
    EXPECT_EQ(to_tag(*baud), "&H375,4,2,cboBaud");
    EXPECT_EQ(find_control("chkCtl", 17)->name, "push-key-lamp");
}

TEST(FieldTag, ParsesBothFormsAndIgnoresTheLayoutSuffix) {
    auto t = parse_tag("&H375,4,2,cboBaud");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->address, 0x375);
    EXPECT_EQ(t->bit, 4);
    EXPECT_EQ(t->width, 2);
    EXPECT_EQ(t->kind, "cboBaud");
    EXPECT_EQ(to_tag(*t), "&H375,4,2,cboBaud");

    // Text after the control kind is accepted but not kept.
    t = parse_tag("&H39,5,1,chkN,#120#340#2000#250#9#");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->address, 0x39);
    EXPECT_EQ(t->kind, "chkN");

    // The two-part form is a prompt, and its second number is the font flag.
    t = parse_tag("&H100,1");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->is_prompt());
    EXPECT_EQ(t->address, 0x100);
    EXPECT_EQ(t->font_flag, 1);
    EXPECT_EQ(to_tag(*t), "&H100,1");
}

TEST(FieldTag, RefusesMalformedTags) {
    // Among these: no "&H", non-hex digits, bit 7 with width 2 running past the byte, an unknown
    // kind, a font flag of 2, and a missing kind.
    for (const char* bad : {"", "375,4,2,cbo", "&H375,4", "&HZZ,1,1,chk", "&H375,7,2,cbo",
                            "&H375,4,2,list", "&H400,0,1,chk", "&H100,2", "&H375,4,2"})
        EXPECT_FALSE(parse_tag(bad)) << bad;
}

TEST(DecodeField, KindsReadTheirOwnWay) {
    PagerImage img{};
    // This field is stored inverted, so a set bit reads as "off".
    img[0x036] = 0x01;            // frequency-modification stored inverted
    img[0x375] = 0x20;            // baud code 2
    img[0x035] = 0x92;            // capcode 5 display code 9 (off the list), capcode 6 Alpha
    img[0x3A6] = 16;              // capcode 3 function C: Mail Drop E
    EXPECT_EQ(decode_field(img, *find_field("frequency-modification")), "off");
    // 0x20 at bits 4 and 5 is code 2, which shows as " 512 bps", leading space included.
    EXPECT_EQ(decode_field(img, *find_field("baud")), " 512 bps");
    EXPECT_EQ(decode_field(img, *find_field("capcode5.display")), "(code 9)");
    EXPECT_EQ(decode_field(img, *find_field("capcode6.display")), "Alpha");
    EXPECT_EQ(decode_field(img, *find_field("capcode3.C.type")), "Mail Drop E");
}

}  // namespace
}  // namespace qrv47
