// REGEDIT4 export of the registry component.

#include <string>
#include <vector>

#include "registry_fixture.h"

namespace qrv47::testing {
namespace {

// Each test gets its own scratch folder. `dir` must stay declared above `file`: members are built
// in declaration order, and `file` takes its path from `dir`.
class RegistryExport : public RegistryTest {
protected:
    TempDir dir;
    std::string file = dir.file("out.reg");
};

// Expected layout: the default value as @ first, then strings, binary and DWORD values. HKCU is
// written out as HKEY_CURRENT_USER, every line ends in CR LF, and a blank line closes the block.
TEST_F(RegistryExport, MixedKeyIsWrittenInTypeOrder) {
    const std::string key = "HKCU\\Software\\Mixed";
    // Set in an order unlike the file's, so the layout cannot come from enumeration order.
    ASSERT_NE(reg.WriteDWORD(key, "Count", 31), 0);
    ASSERT_NE(reg.WriteBinary(key, "Data", "0A FF"), 0);
    ASSERT_NE(reg.WriteString(key, "Name", "Pager"), 0);
    ASSERT_NE(reg.WriteString(key, "@", "Default"), 0);

    // Returns 1 on success and 0 on failure; false exports this key alone, without its subkeys.
    EXPECT_EQ(reg.ExportToReg(key, file, false), 1);
    EXPECT_EQ(read_file(file),
              "REGEDIT4\r\n"
              "\r\n"
              "[HKEY_CURRENT_USER\\Software\\Mixed]\r\n"
              "@=\"Default\"\r\n"
              "\"Name\"=\"Pager\"\r\n"
              "\"Data\"=hex:0A,FF\r\n"
              "\"Count\"=dword:0000001F\r\n"
              "\r\n");
}

// -2 is written as its 32-bit two's complement, FFFFFFFE. An empty binary gives hex: with no
// bytes, and a binary default keeps the quoted empty name rather than @.
TEST_F(RegistryExport, NegativeNumbersAndEmptyBinaryAndNonStringDefaults) {
    const std::string key = "HKCU\\Odd";
    ASSERT_NE(reg.WriteDWORD(key, "Neg", -2), 0);
    ASSERT_NE(reg.WriteBinary(key, "Empty", ""), 0);
    ASSERT_NE(reg.WriteBinary(key, "", "0D 0A"), 0);
    // The root abbreviation is matched in any case and written out in full.
    EXPECT_EQ(reg.ExportToReg("hkcu\\Odd", file, false), 1);
    EXPECT_EQ(read_file(file),
              "REGEDIT4\r\n\r\n"
              "[HKEY_CURRENT_USER\\Odd]\r\n"
              "\"Empty\"=hex:\r\n"
              "\"\"=hex:0D,0A\r\n"
              "\"Neg\"=dword:FFFFFFFE\r\n"
              "\r\n");
}

// A key that does not exist still exports with 1, as the header and an empty block.
TEST_F(RegistryExport, MissingKeyGivesAHeaderAndAnEmptyBlock) {
    EXPECT_EQ(reg.ExportToReg("HKLM\\SOFTWARE\\Nothing", file, true), 1);
    EXPECT_EQ(read_file(file), "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Nothing]\r\n\r\n");
}

// An existing file fails the export with 0 and keeps its contents.
TEST_F(RegistryExport, NeverOverwritesAFile) {
    write_file(file, "precious");
    ASSERT_NE(reg.WriteString("HKCU\\K", "a", "b"), 0);
    EXPECT_EQ(reg.ExportToReg("HKCU\\K", file, false), 0);
    EXPECT_EQ(read_file(file), "precious");
}

TEST_F(RegistryExport, FileThatCannotBeCreatedFails) {
    EXPECT_EQ(reg.ExportToReg("HKCU", dir.file("no/such/folder.reg"), false), 0);
}

// B is written before A, yet A comes first: subkeys are visited by name, each whole subtree before
// its next sibling. The display gets one show and one pump_events per key, four here.
TEST_F(RegistryExport, SubtreeIsWrittenDepthFirstAndShown) {
    ASSERT_NE(reg.WriteString("HKCU\\T\\B", "b", "2"), 0);
    ASSERT_NE(reg.WriteString("HKCU\\T\\A\\Deep", "d", "3"), 0);
    ASSERT_NE(reg.WriteString("HKCU\\T", "t", "1"), 0);

    struct Shown : RegExportDisplay {
        void pump_events() override { ++pumps; }
        void show(const std::string& path) override { paths.push_back(path); }
        int pumps = 0;
        std::vector<std::string> paths;
    } display;
    EXPECT_EQ(reg.ExportToReg("HKCU\\T", file, true, &display), 1);
    const std::vector<std::string> order{"HKEY_CURRENT_USER\\T", "HKEY_CURRENT_USER\\T\\A",
                                         "HKEY_CURRENT_USER\\T\\A\\Deep",
                                         "HKEY_CURRENT_USER\\T\\B"};
    EXPECT_EQ(display.paths, order);
    EXPECT_EQ(display.pumps, 4);
    EXPECT_EQ(read_file(file),
              "REGEDIT4\r\n\r\n"
              "[HKEY_CURRENT_USER\\T]\r\n\"t\"=\"1\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\T\\A]\r\n\r\n"
              "[HKEY_CURRENT_USER\\T\\A\\Deep]\r\n\"d\"=\"3\"\r\n\r\n"
              "[HKEY_CURRENT_USER\\T\\B]\r\n\"b\"=\"2\"\r\n\r\n");

    const std::string flat = dir.file("flat.reg");
    EXPECT_EQ(reg.ExportToReg("HKCU\\T", flat, false), 1);
    EXPECT_EQ(read_file(flat), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\T]\r\n\"t\"=\"1\"\r\n\r\n");
}

}  // namespace
}  // namespace qrv47::testing
