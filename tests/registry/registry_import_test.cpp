// REGEDIT4 import of the registry component.

#include <string>
#include <vector>

#include "registry_fixture.h"

namespace qrv47::testing {
namespace {

class RegistryImport : public RegistryTest {
protected:
    // Writes the text to the scratch file and imports it. The result is 1 on success, and 0 when
    // the file is refused or a write fails.
    std::int32_t import(const std::string& text) {
        write_file(file, text);
        return reg.ImportFromReg(file);
    }
    TempDir dir;
    std::string file = dir.file("in.reg");
};

// The header must be the first line and is matched in any case. A version 5 header, a leading
// blank line or an empty file refuses the whole file, applying nothing.
TEST_F(RegistryImport, AcceptsOnlyAVersion4Header) {
    EXPECT_EQ(import("regedit4\r\n\r\n[HKCU\\A]\r\n\"x\"=\"1\"\r\n"), 1);
    EXPECT_EQ(reg.ReadString("HKCU\\A", "x", "?"), "1");
    for (const char* bad :
         {"Windows Registry Editor Version 5.00\r\n\r\n[HKCU\\B]\r\n\"x\"=\"1\"\r\n",
          "\r\nREGEDIT4\r\n[HKCU\\B]\r\n\"x\"=\"1\"\r\n", ""}) {
        EXPECT_EQ(import(bad), 0) << bad;
        EXPECT_FALSE(reg.KeyExists("HKCU\\B"));
    }
    EXPECT_EQ(reg.ImportFromReg(dir.file("missing.reg")), 0);
}

TEST_F(RegistryImport, TypedValuesCommentsAndLinesOutsideSections) {
    // Key creation is switched off here to show that the import turns it back on.
    reg.CreateKeyIfDoesntExists(false);
    // Lines before the first section, comment lines and lines without = are skipped, and type
    // prefixes match in any case. Escaped quotes are kept with their backslashes. dword:1g stops
    // at the g and reads 1, dword: alone reads 0, and hex(2) is stored as plain text.
    EXPECT_EQ(import("REGEDIT4\r\n"
                     "\"Before\"=\"ignored\"\r\n"
                     "; a comment\r\n"
                     "\r\n"
                     "[HKEY_CURRENT_USER\\Software\\New]\r\n"
                     "@=\"The default\"\r\n"
                     "\"Text\"=\"a=b \\\"quoted\\\"\"\r\n"
                     "; \"Commented\"=\"no\"\r\n"
                     "no equals sign here\r\n"
                     "\"Bin\"=HEX:0a,ff,00\r\n"
                     "\"Num\"=Dword:0000001f\r\n"
                     "\"Short\"=dword:1g\r\n"
                     "\"NoDigits\"=dword:\r\n"
                     "\"Expand\"=hex(2):41,00\r\n"),
              1);
    const std::string key = "HKCU\\Software\\New";
    EXPECT_TRUE(reg.CreateKeyIfDoesntExists()) << "the import leaves creation on";
    EXPECT_EQ(reg.ReadString(key, "", "?"), "The default");
    EXPECT_EQ(reg.ReadString(key, "Text", "?"), "a=b \\\"quoted\\\"");
    EXPECT_FALSE(reg.ValueExists(key, "Commented"));
    EXPECT_FALSE(reg.ValueExists(key, "Before"));
    // Binary reads back as uppercase pairs separated by blanks.
    EXPECT_EQ(reg.ReadBinary(key, "Bin", "?"), "0A FF 00");
    EXPECT_EQ(reg.ReadDWORD(key, "Num", 0), 31);
    EXPECT_EQ(reg.ReadDWORD(key, "Short", 0), 1);
    EXPECT_EQ(reg.ReadDWORD(key, "NoDigits", 7), 0);
    EXPECT_EQ(reg.ReadString(key, "Expand", "?"), "hex(2):41,00");
}

// [-key] removes a key and skips the values listed under it, and an absent key is no error.
// "name"=- removes a value, and a bare @= removes the default.
TEST_F(RegistryImport, DeletesKeysAndValues) {
    ASSERT_NE(reg.WriteString("HKCU\\Gone", "x", "1"), 0);
    ASSERT_NE(reg.WriteString("HKCU\\Keep", "drop", "1"), 0);
    ASSERT_NE(reg.WriteString("HKCU\\Keep", "stay", "1"), 0);
    ASSERT_NE(reg.WriteString("HKCU\\Keep", "@", "default"), 0);
    EXPECT_EQ(import("REGEDIT4\r\n\r\n"
                     "[-HKEY_CURRENT_USER\\Gone]\r\n"
                     "\"under a deletion\"=\"ignored\"\r\n"
                     "[-HKCU\\NeverThere]\r\n"
                     "[HKCU\\Keep]\r\n"
                     "\"drop\"=-\r\n"
                     "@=\r\n"),
              1);
    EXPECT_FALSE(reg.KeyExists("HKCU\\Gone"));
    EXPECT_FALSE(reg.ValueExists("HKCU\\Keep", "drop"));
    EXPECT_TRUE(reg.ValueExists("HKCU\\Keep", "stay"));
    EXPECT_FALSE(reg.ValueExists("HKCU\\Keep", "")) << "@= with nothing removes the default";
}

// Lines ending in LF alone are read too. @="" keeps an empty default, where a bare @= would remove
// it.
TEST_F(RegistryImport, QuotedTextsComeBackAsWritten) {
    // Quoted data is text, even when it reads like a deletion or a typed prefix.
    EXPECT_EQ(import("REGEDIT4\n[HKCU\\Q]\n\"dash\"=\"-\"\n\"hex\"=\"hex:00\"\n"
                     "\"a=b\" = \" spaced \"\n@=\"\"\n\"[x]\"=\"not a header\"\n"),
              1);
    EXPECT_EQ(reg.ReadString("HKCU\\Q", "dash", "?"), "-");
    EXPECT_EQ(reg.ReadString("HKCU\\Q", "hex", "?"), "hex:00");
    EXPECT_EQ(reg.ReadString("HKCU\\Q", "a=b", "?"), " spaced ");
    EXPECT_EQ(reg.ReadString("HKCU\\Q", "", "?"), "");
    EXPECT_EQ(reg.ReadString("HKCU\\Q", "[x]", "?"), "not a header");
}

// Round trip: -5 goes out as dword:FFFFFFFB and comes back as -5.
TEST_F(RegistryImport, ExportedTreeImportsToTheSameValues) {
    ASSERT_NE(reg.WriteString("HKCU\\Src", "@", "def"), 0);
    ASSERT_NE(reg.WriteString("HKCU\\Src", "s", "x=\"y\""), 0);
    ASSERT_NE(reg.WriteBinary("HKCU\\Src", "b", "00 0A"), 0);
    ASSERT_NE(reg.WriteDWORD("HKCU\\Src\\Sub", "n", -5), 0);
    const std::string exported = dir.file("tree.reg");
    ASSERT_EQ(reg.ExportToReg("HKCU\\Src", exported, true), 1);
    ASSERT_NE(reg.KillKey("HKCU\\Src\\Sub"), 0);
    ASSERT_NE(reg.KillKey("HKCU\\Src"), 0);
    ASSERT_FALSE(reg.KeyExists("HKCU\\Src"));

    EXPECT_EQ(reg.ImportFromReg(exported), 1);
    EXPECT_EQ(reg.ReadString("HKCU\\Src", "", "?"), "def");
    EXPECT_EQ(reg.ReadString("HKCU\\Src", "s", "?"), "x=\"y\"");
    EXPECT_EQ(reg.ReadBinary("HKCU\\Src", "b", "?"), "00 0A");
    EXPECT_EQ(reg.ReadDWORD("HKCU\\Src\\Sub", "n", 0), -5);
}

// With a filler attached to SERIALCOMM, the write into it fails and the import returns 0. The
// sections before and after it are still applied.
TEST_F(RegistryImport, FailedWriteFailsTheImportYetTheRestIsApplied) {
    store.attach_filler(kHkeyLocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM",
                        [] { return std::vector<RegValue>{}; });
    EXPECT_EQ(import("REGEDIT4\r\n[HKCU\\Done]\r\n\"a\"=\"1\"\r\n"
                     "[HKLM\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n\"/dev/ttyS0\"=\"COM1\"\r\n"
                     "[HKCU\\After]\r\n\"b\"=\"2\"\r\n"),
              0);
    EXPECT_EQ(reg.ReadString("HKCU\\Done", "a", "?"), "1");
    EXPECT_EQ(reg.ReadString("HKCU\\After", "b", "?"), "2");

    // Refused values in the middle of a section: their neighbours still arrive.
    EXPECT_EQ(import("REGEDIT4\r\n[HKCU\\D]\r\n\"big\"=dword:100000000\r\n"
                     "\"bad\"=hex:0g\r\n\"good\"=dword:1f\r\n"),
              0);
    EXPECT_EQ(reg.ReadDWORD("HKCU\\D", "good", -1), 31);
    EXPECT_FALSE(reg.ValueExists("HKCU\\D", "big"));
}

// A file past the bound is refused whole, not read into memory and half applied.  (Devices,
// FIFOs and directories: tests/fileio, for every reader alike.)
TEST_F(RegistryImport, AFileBeyondTheBoundIsRefused) {
    // 64u << 20 is 67108864 bytes, and the file is made one byte longer. The padding is ; comment
    // characters, so only the file's size is left to cause the refusal.
    std::string huge = "REGEDIT4\r\n[HKCU\\Huge]\r\n\"x\"=\"1\"\r\n";
    huge.resize((64u << 20) + 1, ';');
    EXPECT_EQ(import(huge), 0);
    EXPECT_FALSE(reg.KeyExists("HKCU\\Huge"));
}

}  // namespace
}  // namespace qrv47::testing
