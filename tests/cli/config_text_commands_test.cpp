// export and apply as a shop runs them: a table to text under version control and back.
#include <fstream>

#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

class ConfigTextCommandsTest : public CliTest {
protected:
    std::string text_file(const std::string& name, const std::string& text) {
        const std::string file = path(name);
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
};

TEST_F(ConfigTextCommandsTest, ExportThenApplyGivesTheSameTableAndText) {
    const std::string table = new_table("site.tbl");
    ASSERT_EQ(run("set " + table +
                  " band=400 frequency=462.0125MHz capcode1=1000 prompt-language=French "
                  "menu.set-alert-disable=on alert-tone='Tone 3' capcode2.B.display=Ideo "
                  "'prompt.3=Menü \"€\" \\x'")
                  .status,
              0);
    const Outcome exported = run("export " + table);
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("\nprompt.3 = \"Menü \\\"€\\\" \\\\x\"\n"), std::string::npos)
        << exported.out;
    // -o writes the same text.
    const std::string text = path("site.txt");
    ASSERT_EQ(run("export " + table + " -o " + text).status, 0);
    EXPECT_EQ(slurp(text), exported.out);

    // Onto a table that does not exist yet: the default image, then the text.
    const std::string copy = path("copy.tbl");
    const Outcome applied = run("apply " + text + " " + copy);
    ASSERT_EQ(applied.status, 0) << applied.all();
    EXPECT_EQ(read_bytes(copy), read_bytes(table));
    EXPECT_EQ(run("export " + copy).out, exported.out);
}

// A table this program did not make (bytes a load would change, codes no list shows): the
// text still holds the file's very bytes.
TEST_F(ConfigTextCommandsTest, ForeignTableComesBackByteForByte) {
    std::vector<std::uint8_t> bytes(1024);
    std::uint32_t x = 88172645u;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    const std::string model = "QRV47";
    std::copy(model.begin(), model.end(), bytes.begin() + 993);
    const std::string table = path("foreign.tbl");
    write_bytes(table, bytes);
    const Outcome exported = run("export " + table + " -o " + path("foreign.txt"));
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string copy = path("copy.tbl");
    const Outcome applied = run("apply " + path("foreign.txt") + " " + copy);
    ASSERT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(read_bytes(copy), bytes);
    EXPECT_EQ(read_bytes(table), bytes);  // export changes nothing
}

TEST_F(ConfigTextCommandsTest, BadLineIsNamedByNumberAndNothingIsSaved) {
    struct Case {
        const char* text;
        const char* said;
    } cases[] = {
        {"# site\nbaud = 512\n\ncapcode2 = 5\n",
         "t.txt:4: capcode2: Please insert a number between 0000007 to 2097151"},
        {"baud = 512\ncapcod1 = 7\n", "t.txt:2: no field named capcod1; did you mean capcode1?"},
        {"baud = 512\nalert-tone = Vibration\n",
         "t.txt:2: alert-tone: the window does not offer \"Alert Tone\" now; set "
         "menu.set-alert-disable=on first"},
        {"baud = 512\nbaud = 1200\n", "t.txt:2: baud: set already on line 1"},
    };
    const std::string table = new_table("site.tbl");
    const auto before = read_bytes(table);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome r = run("apply " + text_file("t.txt", c.text) + " " + table);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\xE2\x80\x94 " + table + " not changed\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(read_bytes(table), before);
        // Nor is a table that did not exist made.
        EXPECT_EQ(run("apply " + path("t.txt") + " " + path("none.tbl")).status, 1);
        EXPECT_FALSE(std::filesystem::exists(path("none.tbl")));
    }
}

// A hand-written text: comments, blank lines, and the frequency before its band, give the
// same table as set does.
TEST_F(ConfigTextCommandsTest, HandWrittenTextInAnyOrder) {
    const std::string by_set = new_table("set.tbl");
    ASSERT_EQ(run("set " + by_set + " band=400 frequency=4620125 capcode1=1000").status, 0);
    const std::string by_text = new_table("text.tbl");
    const Outcome r = run("apply " +
                          text_file("hand.txt",
                                    "\xEF\xBB\xBF# our site, saved with a byte-order mark\n\n   # "
                                    "indented comment\nfrequency = 462.0125MHz\r\n"
                                    "  capcode1=1000  \nband = 400\n") +
                          " " + by_text);
    ASSERT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(read_bytes(by_text), read_bytes(by_set));
}

TEST_F(ConfigTextCommandsTest, UnreadableTableOrTextSaysSo) {
    EXPECT_EQ(run("export " + path("missing.tbl")).status, 1);
    const Outcome r = run("apply " + path("missing.txt") + " " + new_table("t.tbl"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read " + path("missing.txt")), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qrv47::cli::testing
