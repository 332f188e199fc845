// Value operations of the registry component.

#include <string>
#include <vector>

#include "registry_fixture.h"

namespace qrv47::testing {
namespace {

using RegistryValues = RegistryTest;
// Nested three levels deep, so the tests can check that intermediate keys such as HKCU\Software
// are not created along the way.
const std::string kKey = "HKCU\\Software\\Morvane\\QRV47";

// CreateKeyIfDoesntExists starts out true. When it is false, writes to a missing key return 0 and
// create nothing. When it is true, a write creates the whole path, and an existing key accepts
// writes either way.
TEST_F(RegistryValues, WritesIntoAMissingKeyOnlyWhenAllowedToCreateIt) {
    EXPECT_TRUE(reg.CreateKeyIfDoesntExists());
    reg.CreateKeyIfDoesntExists(false);
    EXPECT_EQ(reg.WriteString(kKey, "s", "v"), 0);
    EXPECT_EQ(reg.WriteDWORD(kKey, "d", 1), 0);
    EXPECT_EQ(reg.WriteBinary(kKey, "b", "01"), 0);
    EXPECT_FALSE(reg.KeyExists(kKey));
    EXPECT_FALSE(reg.KeyExists("HKCU\\Software")) << "nothing on the way is created either";

    reg.CreateKeyIfDoesntExists(true);
    EXPECT_NE(reg.WriteString(kKey, "s", "v"), 0);
    EXPECT_TRUE(reg.KeyExists(kKey));
    EXPECT_EQ(reg.ReadString(kKey, "s", "?"), "v");

    reg.CreateKeyIfDoesntExists(false);
    EXPECT_NE(reg.WriteDWORD(kKey, "d", 7), 0) << "an existing key needs no creating";
}

// WriteString maps "@" to the unnamed default value, which is read back under the name "".
// WriteDWORD and KillValue treat "@" as an ordinary name, so the two values exist side by side.
TEST_F(RegistryValues, AtNamesTheDefaultForWriteStringOnly) {
    ASSERT_NE(reg.WriteString(kKey, "@", "default text"), 0);
    EXPECT_EQ(reg.ReadString(kKey, "", "?"), "default text");
    EXPECT_FALSE(reg.ValueExists(kKey, "@"));

    ASSERT_NE(reg.WriteDWORD(kKey, "@", 5), 0);
    EXPECT_TRUE(reg.ValueExists(kKey, "@"));
    EXPECT_EQ(reg.ReadDWORD(kKey, "@", -1), 5);
    // The DWORD named "@" did not replace the default string.
    EXPECT_EQ(reg.ReadString(kKey, "", "?"), "default text");

    // KillValue takes the name literally.
    EXPECT_NE(reg.KillValue(kKey, "@"), 0);
    EXPECT_FALSE(reg.ValueExists(kKey, "@"));
    EXPECT_TRUE(reg.ValueExists(kKey, ""));
}

// The cut-off for ReadString: 254 characters come back whole, while 255 give the default even
// though the value exists.
TEST_F(RegistryValues, ReadStringHoldsAt254Characters) {
    const std::string fits(254, 'a');
    const std::string too_long(255, 'b');
    ASSERT_NE(reg.WriteString(kKey, "fits", fits), 0);
    ASSERT_NE(reg.WriteString(kKey, "long", too_long), 0);
    EXPECT_EQ(reg.ReadString(kKey, "fits", "dflt"), fits);
    EXPECT_EQ(reg.ReadString(kKey, "long", "dflt"), "dflt");
    EXPECT_TRUE(reg.ValueExists(kKey, "long"));
}

// A missing value, or a missing key, makes each typed read return the caller's default.
TEST_F(RegistryValues, ReadsFallBackToTheirDefaults) {
    ASSERT_NE(reg.CreateKey(kKey), 0);
    EXPECT_EQ(reg.ReadString(kKey, "none", "d"), "d");
    EXPECT_EQ(reg.ReadDWORD(kKey, "none", -9), -9);
    EXPECT_EQ(reg.ReadBinary(kKey, "none", "d"), "d");
    EXPECT_EQ(reg.ReadString(kKey + "\\Missing", "x", "d"), "d");
    // A value too large for four bytes is not a number.
    ASSERT_NE(reg.WriteString(kKey, "text", "12345"), 0);
    // "12345" is a string value, and its five characters already exceed four bytes, so ReadDWORD
    // returns -9.
    EXPECT_EQ(reg.ReadDWORD(kKey, "text", -9), -9);
}

// Writing "BAUD" after "Baud" updates the same value. There is still one entry, it holds the newer
// data "19200", and it keeps the spelling "Baud".
TEST_F(RegistryValues, NamesIgnoreLetterCaseAndKeepTheirSpelling) {
    ASSERT_NE(reg.WriteString(kKey, "Baud", "9600"), 0);
    ASSERT_NE(reg.WriteString(kKey, "BAUD", "19200"), 0);
    std::vector<std::string> names;
    std::vector<RegistryEntry> values;
    EXPECT_EQ(reg.EnumValues(kKey, names, values, -1), 1);
    EXPECT_EQ(names.at(0), "Baud");
    EXPECT_EQ(std::get<std::string>(values.at(0)), "19200");
}

// Values are kept as signed 32-bit numbers, so -1 and both extremes come back unchanged.
TEST_F(RegistryValues, DwordRoundTripsIncludingNegativeNumbers) {
    for (std::int32_t v : {0, 31, -1, INT32_MIN, INT32_MAX}) {
        ASSERT_NE(reg.WriteDWORD(kKey, "n", v), 0);
        EXPECT_EQ(reg.ReadDWORD(kKey, "n", 12345), v);
    }
}

// WriteBinary takes hex pairs in either case, separated by spaces. ReadBinary returns upper-case
// pairs joined by single spaces, keeps zero bytes, and gives "" for an empty value that still
// exists.
TEST_F(RegistryValues, BinaryRoundTripsAsHexText) {
    ASSERT_NE(reg.WriteBinary(kKey, "b", "0a ff"), 0);
    EXPECT_EQ(reg.ReadBinary(kKey, "b", "?"), "0A FF");
    ASSERT_NE(reg.WriteBinary(kKey, "zero", "00 00 01"), 0);
    EXPECT_EQ(reg.ReadBinary(kKey, "zero", "?"), "00 00 01");
    ASSERT_NE(reg.WriteBinary(kKey, "empty", ""), 0);
    EXPECT_TRUE(reg.ValueExists(kKey, "empty"));
    EXPECT_EQ(reg.ReadBinary(kKey, "empty", "?"), "");
    std::string big;
    // Builds 300 bytes alternating A5 and 5A, each with a space in front. The read-back has no
    // leading space, hence substr(1).
    for (int i = 0; i < 300; ++i) big += " " + std::string(i % 2 ? "5A" : "A5");
    ASSERT_NE(reg.WriteBinary(kKey, "big", big), 0);
    EXPECT_EQ(reg.ReadBinary(kKey, "big", "?"), big.substr(1));
}

// A single non-hex digit makes the whole write fail, and no value is left behind.
TEST_F(RegistryValues, WriteBinaryRefusesTextThatIsNotHex) {
    EXPECT_EQ(reg.WriteBinary(kKey, "b", "0G"), 0);
    EXPECT_FALSE(reg.ValueExists(kKey, "b"));
}

// KillValue ignores letter case ("S" removes "s"). It returns nonzero whenever the key opens, even
// if the value is absent; only a key that cannot be opened gives 0.
TEST_F(RegistryValues, KillValueReportsTheOpenOnly) {
    ASSERT_NE(reg.WriteString(kKey, "s", "v"), 0);
    EXPECT_NE(reg.KillValue(kKey, "S"), 0);
    EXPECT_FALSE(reg.ValueExists(kKey, "s"));
    EXPECT_NE(reg.KillValue(kKey, "s"), 0) << "no such value, but the key opened";
    EXPECT_EQ(reg.KillValue(kKey + "\\Missing", "s"), 0);
}

// EnumValues lists values in the order they were written. Strings come back as std::string, binary
// values as their hex text, and DWORDs as int32_t. A type it does not read, here 7 set through the
// store directly, comes back as std::monostate.
TEST_F(RegistryValues, EnumValuesGivesEachTypeItsEntry) {
    ASSERT_NE(reg.WriteString(kKey, "s", "text"), 0);
    ASSERT_NE(reg.WriteBinary(kKey, "b", "0A FF"), 0);
    ASSERT_NE(reg.WriteDWORD(kKey, "n", 31), 0);
    ASSERT_NE(reg.WriteBinary(kKey, "e", ""), 0);
    // A type the component does not read is listed by name only.
    RegKey key = 0;
    ASSERT_EQ(store.open_key(kHkeyCurrentUser, "Software\\Morvane\\QRV47", RegAccess::Write, &key),
              RegStatus::Ok);
    ASSERT_EQ(store.set_value(key, "multi", 7, {'a', 0, 0}), RegStatus::Ok);
    ASSERT_EQ(store.close_key(key), RegStatus::Ok);

    std::vector<std::string> names;
    std::vector<RegistryEntry> values;
    ASSERT_EQ(reg.EnumValues(kKey, names, values, -1), 5);
    EXPECT_EQ(names, (std::vector<std::string>{"s", "b", "n", "e", "multi"}));
    EXPECT_EQ(values[0], RegistryEntry(std::string("text")));
    EXPECT_EQ(values[1], RegistryEntry(std::string("0A FF")));
    EXPECT_EQ(values[2], RegistryEntry(std::int32_t{31}));
    EXPECT_EQ(values[3], RegistryEntry(std::string()));
    EXPECT_EQ(values[4], RegistryEntry(std::monostate{}));

    // With a type other than -1, only values of that type are listed. 4 keeps just the DWORD "n",
    // and 2 matches nothing written here, leaving both vectors empty.
    ASSERT_EQ(reg.EnumValues(kKey, names, values, 4), 1);
    EXPECT_EQ(names, std::vector<std::string>{"n"});
    ASSERT_EQ(reg.EnumValues(kKey, names, values, 2), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(values.empty());
}

// An empty key returns 0 and clears both outputs. A missing key returns -1 and leaves both outputs
// untouched.
TEST_F(RegistryValues, EnumValuesOnAnEmptyOrMissingKey) {
    ASSERT_NE(reg.CreateKey(kKey), 0);
    std::vector<std::string> names{"old"};
    std::vector<RegistryEntry> values{std::string("old")};
    EXPECT_EQ(reg.EnumValues(kKey, names, values, -1), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(values.empty());

    names = {"old"};
    values = {std::string("old")};
    EXPECT_EQ(reg.EnumValues(kKey + "\\Missing", names, values, -1), -1);
    EXPECT_EQ(names, std::vector<std::string>{"old"});
    EXPECT_EQ(values.size(), 1u);
}

// A 400-character string and a 300-character value name come through whole.
TEST_F(RegistryValues, EnumValuesDeliversEntriesTooLargeForItsBuffers) {
    const std::string long_text(400, 't');
    const std::string long_name(300, 'n');
    ASSERT_NE(reg.WriteString(kKey, "text", long_text), 0);
    ASSERT_NE(reg.WriteDWORD(kKey, long_name, 3), 0);
    std::vector<std::string> names;
    std::vector<RegistryEntry> values;
    ASSERT_EQ(reg.EnumValues(kKey, names, values, -1), 2);
    EXPECT_EQ(std::get<std::string>(values[0]), long_text);
    EXPECT_EQ(names[1], long_name);
    EXPECT_EQ(std::get<std::int32_t>(values[1]), 3);
}

TEST_F(RegistryValues, KeyThatCanOnlyBeReadCountsAsMissingAndRefusesWrites) {
    // The filler supplies one string value, "COM1" with a terminating NUL, for a key that can only
    // be read. KeyExists reports false for it, writes and deletes return 0, and the value is
    // unchanged afterwards.
    store.attach_filler(kHkeyLocalMachine, "HARDWARE\\Fixed", [] {
        return std::vector<RegValue>{{"port", kRegString, {'C', 'O', 'M', '1', 0}}};
    });
    const std::string key = "HKLM\\HARDWARE\\Fixed";
    EXPECT_FALSE(reg.KeyExists(key));
    EXPECT_EQ(reg.ReadString(key, "port", "?"), "COM1");
    EXPECT_EQ(reg.WriteString(key, "port", "COM2"), 0);
    EXPECT_EQ(reg.KillValue(key, "port"), 0);
    EXPECT_EQ(reg.KillKey(key), 0);
    EXPECT_EQ(reg.ReadString(key, "port", "?"), "COM1");
}

}  // namespace
}  // namespace qrv47::testing
