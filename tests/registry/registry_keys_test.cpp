// Key paths and key operations of the registry component.

#include <string>
#include <vector>

#include "registry/registry_path.h"
#include "registry_fixture.h"

namespace qrv47::testing {
namespace {

// Each row gives a path, the root ParseKeyPath should return, and the subkey that should follow
// it. Only the whole first component is taken as a root, so "HKLMX\\Software" gives root 0 just
// like "HKXX". The rest of the path after the first backslash is the subkey, and a bare root gives
// an empty subkey.
TEST(ParseKeyPath, RootsInAnyFormAndCase) {
    const struct {
        const char* path;
        RegKey root;
        const char* subkey;
    } cases[] = {
        {"HKLM\\HARDWARE\\DEVICEMAP", kHkeyLocalMachine, "HARDWARE\\DEVICEMAP"},
        {"hklm\\HARDWARE", kHkeyLocalMachine, "HARDWARE"},
        {"HKEY_LOCAL_MACHINE\\HARDWARE", kHkeyLocalMachine, "HARDWARE"},
        {"Hkey_Local_Machine\\HARDWARE", kHkeyLocalMachine, "HARDWARE"},
        {"HKLM", kHkeyLocalMachine, ""},
        {"hkey_current_user", kHkeyCurrentUser, ""},
        {"HKCR\\.tbl", kHkeyClassesRoot, ".tbl"},
        {"HKEY_USERS\\x", kHkeyUsers, "x"},
        {"HKPD\\x", kHkeyPerformanceData, "x"},
        {"HKEY_CURRENT_CONFIG\\x", kHkeyCurrentConfig, "x"},
        {"hkdd\\x", kHkeyDynData, "x"},
        // A subkey called like a root is an ordinary subkey.
        {"HKCU\\Software\\HKEY_USERS", kHkeyCurrentUser, "Software\\HKEY_USERS"},
        {"HKXX\\Software", 0, ""},
        {"HKLMX\\Software", 0, ""},
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        const ParsedKeyPath parsed = ParseKeyPath(c.path);
        EXPECT_EQ(parsed.root, c.root) << c.path;
        // The subkey is compared only when a root is expected, because the cases set no subkey for
        // a path that fails to parse.
        if (c.root != 0) {
            EXPECT_EQ(parsed.subkey, c.subkey) << c.path;
        }
    }
}

// Only the first component is rewritten: the later "HKLM" stays short, and an unknown root leaves
// the whole text unchanged.
TEST(ParseKeyPath, ExpandsOnlyTheRootToItsLongName) {
    EXPECT_EQ(expand_root_name("hkcu\\Software\\HKLM"), "HKEY_CURRENT_USER\\Software\\HKLM");
    EXPECT_EQ(expand_root_name("HKDD"), "HKEY_DYN_DATA");
    EXPECT_EQ(expand_root_name("HKXX\\a"), "HKXX\\a");
}

using RegistryKeys = RegistryTest;

// Written under the short name and read back through lower-case, long and mixed-case spellings.
// The value name "X" finds the value written as "x", so value names ignore letter case too.
TEST_F(RegistryKeys, EveryFormOfARootAddressesTheSameKey) {
    ASSERT_NE(reg.WriteString("HKCU\\Software\\Qrv", "x", "1"), 0);
    for (const char* path : {"hkcu\\software\\qrv", "HKEY_CURRENT_USER\\Software\\Qrv",
                             "hKeY_cUrReNt_UsEr\\SOFTWARE\\QRV"})
        EXPECT_EQ(reg.ReadString(path, "X", "?"), "1") << path;
}

// A bare root addresses the root key itself: values can be written on it, and EnumKeys lists its
// direct subkeys.
TEST_F(RegistryKeys, RootAloneIsTheRootKey) {
    ASSERT_NE(reg.WriteString("HKCU\\Software", "x", "1"), 0);
    ASSERT_NE(reg.WriteString("HKCU", "top", "t"), 0);
    EXPECT_EQ(reg.ReadString("hkey_current_user", "top", "?"), "t");
    std::vector<std::string> keys;
    EXPECT_EQ(reg.EnumKeys("HKCU", keys), 1);
    EXPECT_EQ(keys, std::vector<std::string>{"Software"});
    // A root cannot be deleted, but it could be opened.
    EXPECT_NE(reg.KillKey("HKCU"), 0);
    // The root is still there after KillKey returned nonzero, because that result reports only
    // that the key could be opened.
    EXPECT_TRUE(reg.HaveSubkey("HKCU"));
}

// A path with an unknown root makes every call fail in its own way. Enumerators return -1,
// predicates return false, reads return the caller's default, and writes and deletes return 0.
TEST_F(RegistryKeys, UnknownRootFailsEverywhere) {
    const std::string bad = "HKXX\\Software\\Qrv";
    std::vector<std::string> keys{"kept?"};
    std::vector<std::string> names{"kept"};
    std::vector<RegistryEntry> values{std::string("kept")};
    EXPECT_EQ(reg.EnumKeys(bad, keys), -1);
    // EnumKeys empties its output even when it fails, while EnumValues leaves its outputs as they
    // were.
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(reg.EnumValues(bad, names, values, -1), -1);
    EXPECT_EQ(names, std::vector<std::string>{"kept"});
    EXPECT_FALSE(reg.KeyExists(bad));
    EXPECT_FALSE(reg.HaveSubkey(bad));
    EXPECT_FALSE(reg.ValueExists(bad, "x"));
    EXPECT_EQ(reg.ReadString(bad, "x", "dflt"), "dflt");
    EXPECT_EQ(reg.ReadDWORD(bad, "x", 42), 42);
    EXPECT_EQ(reg.ReadBinary(bad, "x", "dflt"), "dflt");
    EXPECT_EQ(reg.CreateKey(bad), 0);
    EXPECT_EQ(reg.WriteString(bad, "x", "v"), 0);
    EXPECT_EQ(reg.WriteDWORD(bad, "x", 1), 0);
    EXPECT_EQ(reg.WriteBinary(bad, "x", "00"), 0);
    EXPECT_EQ(reg.KillValue(bad, "x"), 0);
    EXPECT_EQ(reg.KillKey(bad), 0);
}

// CreateKey makes every missing key along the path and reopens an existing key without failing. It
// returns 0 for a path with an empty component between two backslashes.
TEST_F(RegistryKeys, CreateKeyCreatesThePathAndOpensAnExistingKey) {
    EXPECT_FALSE(reg.KeyExists("HKCU\\A\\B\\C"));
    EXPECT_NE(reg.CreateKey("HKCU\\A\\B\\C"), 0);
    EXPECT_TRUE(reg.KeyExists("HKCU\\A\\B"));
    EXPECT_TRUE(reg.KeyExists("HKCU\\a\\b\\c"));
    EXPECT_NE(reg.CreateKey("HKCU\\A\\B\\C"), 0);
    EXPECT_EQ(reg.CreateKey("HKCU\\A\\\\C"), 0) << "empty path component";
}

TEST_F(RegistryKeys, EnumKeysListsDirectSubkeysInNameOrder) {
    for (const char* k : {"HKCU\\T\\beta", "HKCU\\T\\Alpha\\deep", "HKCU\\T\\gamma"})
        ASSERT_NE(reg.CreateKey(k), 0);
    std::vector<std::string> keys{"stale"};
    // Only direct children are listed, so "deep" under Alpha is not. The order ignores letter
    // case, which puts "Alpha" before "beta". The stale entry is replaced, not appended to.
    EXPECT_EQ(reg.EnumKeys("HKCU\\T", keys), 3);
    EXPECT_EQ(keys, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    EXPECT_EQ(reg.EnumKeys("HKCU\\T\\beta", keys), 0);
    EXPECT_TRUE(keys.empty());
    keys = {"stale"};
    EXPECT_EQ(reg.EnumKeys("HKCU\\Missing", keys), -1);
    EXPECT_TRUE(keys.empty()) << "emptied even when the key cannot be opened";
    EXPECT_TRUE(reg.HaveSubkey("HKCU\\T"));
    // HaveSubkey is true only for a key that opens and has at least one child.
    EXPECT_FALSE(reg.HaveSubkey("HKCU\\T\\gamma"));
    EXPECT_FALSE(reg.HaveSubkey("HKCU\\Missing"));
}

// KillKey leaves a key that still has children, yet returns nonzero because its result reflects
// only the open. Once the child is removed, the parent can be deleted.
TEST_F(RegistryKeys, KillKeyKeepsAKeyWithSubkeysButReportsTheOpen) {
    ASSERT_NE(reg.CreateKey("HKCU\\P\\Child"), 0);
    EXPECT_NE(reg.KillKey("HKCU\\P"), 0);
    EXPECT_TRUE(reg.KeyExists("HKCU\\P"));
    EXPECT_NE(reg.KillKey("HKCU\\P\\Child"), 0);
    EXPECT_FALSE(reg.KeyExists("HKCU\\P\\Child"));
    EXPECT_NE(reg.KillKey("HKCU\\P"), 0);
    EXPECT_FALSE(reg.KeyExists("HKCU\\P"));
    EXPECT_EQ(reg.KillKey("HKCU\\P"), 0) << "missing key cannot be opened";
}

// A name of 255 characters comes back whole from EnumKeys.
TEST_F(RegistryKeys, LongSubkeyNamesAreEnumeratedWhole) {
    const std::string long_name(255, 'k');
    ASSERT_NE(reg.CreateKey("HKCU\\L\\" + long_name), 0);
    std::vector<std::string> keys;
    EXPECT_EQ(reg.EnumKeys("HKCU\\L", keys), 1);
    EXPECT_EQ(keys.at(0), long_name);
}

// Works at store level: create_key's handle lacks the full access that delete_key needs, so the
// delete goes through a second handle. Afterwards the first handle reports KeyDeleted but can
// still be closed. Closing an already closed handle gives InvalidHandle, and no handles remain
// open at the end.
TEST(RegistryStoreHandles, DeletedKeyFailsThroughOtherHandles) {
    RegistryStore store;
    RegKey a = 0, b = 0;
    ASSERT_EQ(store.create_key(kHkeyCurrentUser, "K", &a), RegStatus::Ok);
    ASSERT_EQ(store.open_key(kHkeyCurrentUser, "K", RegAccess::Full, &b), RegStatus::Ok);
    EXPECT_EQ(store.delete_key(a), RegStatus::AccessDenied) << "needs full access";
    EXPECT_EQ(store.delete_key(b), RegStatus::Ok);
    EXPECT_EQ(store.set_value(a, "x", kRegString, {0}), RegStatus::KeyDeleted);
    EXPECT_EQ(store.close_key(a), RegStatus::Ok);
    EXPECT_EQ(store.close_key(b), RegStatus::Ok);
    EXPECT_EQ(store.close_key(b), RegStatus::InvalidHandle);
    EXPECT_EQ(store.open_handle_count(), 0u);
}

}  // namespace
}  // namespace qrv47::testing
