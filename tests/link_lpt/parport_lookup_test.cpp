/*
 * Checks find_parport_device, which maps a port base to its device node by reading the base-addr
 * of each parportN entry under the given proc directory, and explains in why_not why no device was
 * found. FakeParportTree supplies the directories, so no real parallel port is needed.
 */
#include "link/ppdev/parport_lookup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fake_parport_tree.h"

namespace qrv47 {
namespace {

TEST(ParportLookup, MapsLegacyBasesThroughBaseAddr) {
    FakeParportTree tree;
    tree.add_port(0, "888\t1912\n");  // 0x378
    tree.add_port(1, "632\t1656\n");  // 0x278
    tree.add_port(3, "8880\t0\n");    // starts with "888" but is another address
    // A directory without base-addr, which must not disturb the lookup.
    tree.add_entry("default");

    struct Case {
        std::uint16_t base;
        std::string device;
    };
    // The first field must equal the base exactly: 8880 does not match 888, and no entry matches
    // 0x3BC, which gives an empty device.
    for (const Case& c : {Case{0x378, tree.dev() + "/parport0"},
                          Case{0x278, tree.dev() + "/parport1"}, Case{0x3BC, ""}}) {
        const ParportLookup found = find_parport_device(tree.paths(), c.base);
        EXPECT_EQ(found.device, c.device) << std::hex << c.base;
    }

    const ParportLookup missing = find_parport_device(tree.paths(), 0x3BC);
    EXPECT_NE(missing.why_not.find("no parallel port at 0x3BC"), std::string::npos)
        << missing.why_not;
    // why_not lists the ports that do exist, with their bases.
    EXPECT_NE(missing.why_not.find("parport0 at 0x378"), std::string::npos) << missing.why_not;
}

TEST(ParportLookup, ExplainsAMachineWithoutParallelPortSupport) {
    FakeParportTree tree;
    const ParportPaths paths{tree.root() + "/no-such-dir", tree.dev()};
    const ParportLookup found = find_parport_device(paths, 0x378);
    EXPECT_FALSE(found.found());
    EXPECT_NE(found.why_not.find("parport_pc"), std::string::npos) << found.why_not;
}

TEST(ParportLookup, AnUnreadableBaseAddrMatchesNothing) {
    FakeParportTree tree;
    tree.add_port(0, "garbage\n");
    const ParportLookup found = find_parport_device(tree.paths(), 0x378);
    EXPECT_FALSE(found.found());
    EXPECT_NE(found.why_not.find("unreadable"), std::string::npos) << found.why_not;
}

}  // namespace
}  // namespace qrv47
