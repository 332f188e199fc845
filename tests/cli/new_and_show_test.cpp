// qrv47ctl run as a process, the way a technician or a production script runs it.
#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

// Parses whitespace-separated hex tokens, so "55 AA" becomes {0x55, 0xAA}. std::stoul throws on a
// token that is not hex, which fails the test.
std::vector<std::uint8_t> hex(const std::string& text) {
    std::vector<std::uint8_t> out;
    std::istringstream in(text);
    std::string b;
    while (in >> b) out.push_back(static_cast<std::uint8_t>(std::stoul(b, nullptr, 16)));
    return out;
}

// The documented system and tail blocks, row by row.
TEST_F(CliTest, NewWritesTheDocumentedDefaultBlocks) {
    const std::string file = dir + "/new.tbl";
    // A new table is a 1024-byte image.
    const Outcome r = run("new " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto img = read_bytes(file);
    ASSERT_EQ(img.size(), 1024u);

    struct Row {
        int address;
        const char* bytes;
    };
    // Each row gives a start address and the bytes expected from there. Rows may be shorter or
    // longer than 16 bytes, and bytes between rows are not checked here.
    const Row rows[] = {
        {0x000, "55 AA AA 55 00 01 42 04 00 00 30 01 00 08 19 0A"},
        {0x010, "0A 0A 01 01 01 01 01 01 01 01 01 01 01 00 30 30"},
        {0x020, "30 08 08 08 08 08 08 08 08 08 08 08 5A 96 F2 22"},
        {0x030, "22 22 22 22 22 22 26 00 00 65 40 4E 40 04 50 00"},
        {0x040, "01 00 03 88 02 00 00 00 03 80 FF FF 04 00 00 00"},
        {0x050, "05 00 00 00 06 00 00 00 0F 00 00 00 10 00 00 CC"},
        {0x060, "11 80 02 06 12 80 02 06 13 80 02 02 14 80 02 02"},
        {0x070, "78 00 00 03 15 00 00 00 16 00 C2 01 17 00 43 00"},
        {0x080, "18 00 42 00 19 00 43 00 1A 00 00 00 1B 00 00 00"},
        {0x090, "20 00 01 00 02 01 00 10 22 00 01 00 23 00 01 00"},
        {0x0A0, "24 00 01 00 25 00 01 00 26 00 01 00 27 00 01 00"},
        {0x0B0, "80 13 56 87 81 13 56 80 82 00 80 01 83 00 80 01"},
        {0x0C0, "10 11 12 13 14 15 16 17 86 00 80 01 87 00 80 01"},
        {0x0D0, "08 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {0x0E0, "13 0D 0F 11 13 15 17 19 1B 04 A3 20 FF 0F 22 22"},
        {0x0F0, "00 2A 92 ED 00 2A 92 01 FF"},
        {0x344, "00 00 00 00 00 00 00 00 00 00 00 00"},
        {0x350, "18 18 00 00 00 00 00 00 FF FF 20 F0 00 00 00 00"},
        {0x360, "92 D6 87 12 D6 80 12 D6 81 12 D6 82 12 D6 83 12"},
        {0x370, "D6 84 02 11 40 3C 18 08 3A 0C 00 00 06 01 08 03"},
        {0x380, "77 77 81 8B 64 70 03 FF FF FF FF FF 0F 0F 0F 00"},
        {0x390, "01 05 03 00 00 00 00 03 00 10 01 00 52 40 FF FF"},
        {0x3A0, "00 00 00 00 00 00 00 00 03 03 03 03 04 05 00 FF"},
        {0x3B0, "46 08 43 48 49 52 50 20 4F 4E 20 20 20 20 20 20 20 20 20 20"},  // CHIRP ON
        {0x3C4, "46 09 43 48 49 52 50 20 4F 46 46 20 20 20 20 20 20 20 20 20"},  // CHIRP OFF
        {0x3D8, "FF FF FF FF FF FF FF FF 01"},
        {0x3E1, "51 52 56 34 37 56 31 2E 30 56 35 2E 30 30 FF"},  // QRV47 V1.0 V5.00
        {0x3F8, "FF FF FF FF FF FF FF FF"},
    };
    // Checks byte by byte so that a failure names the exact address.
    for (const Row& row : rows) {
        const auto want = hex(row.bytes);
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(img[row.address + i], want[i]) << std::hex << "at 0x" << row.address + i;
    }
    // These bytes are checked only by range: uppercase letters, then printable ASCII ending in 'O'
    // and 'K'. Their exact values are not fixed by this test.
    for (int a = 0x0F9; a <= 0x0FF; ++a) EXPECT_TRUE(img[a] >= 'A' && img[a] <= 'Z') << a;
    for (int a = 0x3F0; a <= 0x3F7; ++a) EXPECT_TRUE(img[a] >= 0x20 && img[a] < 0x7F) << a;
    EXPECT_EQ(img[0x3F6], 'O');
    EXPECT_EQ(img[0x3F7], 'K');
}

TEST_F(CliTest, ShowDecodesEveryFieldByName) {
    const std::string file = dir + "/a.tbl";
    ASSERT_EQ(run("new " + file).status, 0);
    const Outcome r = run("show " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    // Each expected line includes its newline, so "capcode1 = 1234567" cannot match by accident
    // inside a longer value.
    for (const char* line : {"band = 130-180MHz\n",
                             "frequency = 1530000\n",
                             "capcode1 = 1234567\n",
                             "capcode1.enable = on\n",
                             "capcode2.enable = off\n",
                             "access-code = 6183\n",
                             "prompt-language = English\n",
                             "baud = 1200 bps\n",
                             "channel-spacing = 12.5KHz\n",
                             "pll-r = 1001\n",
                             "pll-n = 5240\n",
                             "capcode1.functions = En:vvvv Priority:---- Disp:AAAA Type:PPPP\n",
                             "capcode4.functions = En:vvvv Priority:---- Disp:AAAA Type:1111\n",
                             "prompt.1 = \"    NO PAGES\"\n",
                             "alert-tone = Tone 1\n",
                             "battery-low = 1.19V\n",
                             "menu.set-alert-disable = off\n",
                             "sequential-lockout = disable\n",
                             "maildrop1.memory = 3.0KB\n",
                             "personal.alert = 8 sec\n",
                             "summary.PG = Memory(KB):03 History:15 Alert Length:08\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;

    // In JSON even numeric values are quoted strings.
    const Outcome j = run("show --json " + file);
    ASSERT_EQ(j.status, 0);
    EXPECT_NE(j.out.find("\"capcode1\": \"1234567\""), std::string::npos);
}

TEST_F(CliTest, ShowPrintsRussianPromptsAsKeyCodes) {
    const std::string file = dir + "/ru.tbl";
    ASSERT_EQ(run("new " + file).status, 0);
    auto img = read_bytes(file);
    // Sets the low four bits of 0x03E to 3 and keeps the high four, after which show must report
    // the prompt language as Russian.
    img[0x03E] = static_cast<std::uint8_t>((img[0x03E] & 0xF0) | 3);
    // Fills the 18 bytes from 0x116 with 97, 98, 99 repeating. Show must list them as decimal
    // codes rather than text.
    for (int c = 0; c < 18; ++c) img[0x116 + c] = static_cast<std::uint8_t>(97 + c % 3);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(img.data()), 1024);
    const Outcome r = run("show " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("prompt-language = Russian\n"), std::string::npos);
    EXPECT_NE(r.out.find("prompt.1 = 97 98 99 97 98 99 97 98 99 97 98 99 97 98 99 97 98 99\n"),
              std::string::npos);
}

// Exit status 0 means success, 1 means a refused or unusable file, and 2 means a usage error.
TEST_F(CliTest, RefusalsAndUsage) {
    const std::string file = dir + "/a.tbl";
    ASSERT_EQ(run("new " + file).status, 0);
    // An existing file is not overwritten without a Yes; without a terminal the answer is No.
    EXPECT_EQ(run("new " + file).status, 1);
    EXPECT_EQ(run("new --yes " + file).status, 0);

    // A file that is not a table fails with status 1 and gives its reason on standard error.
    std::ofstream(dir + "/bad.tbl") << "not a table";
    const Outcome bad = run("show " + dir + "/bad.tbl");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("is not correct format"), std::string::npos);
    EXPECT_EQ(run("show " + dir + "/absent.tbl").status, 1);

    // An empty command line, an unknown verb, a missing operand and an unknown option are all
    // usage errors with status 2.
    EXPECT_EQ(run("").status, 2);
    EXPECT_EQ(run("frobnicate").status, 2);
    EXPECT_EQ(run("show").status, 2);
    EXPECT_EQ(run("show --bogus " + file).status, 2);
}

}  // namespace
}  // namespace qrv47::cli::testing
