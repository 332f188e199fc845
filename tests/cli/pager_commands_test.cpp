// read, write, verify, diff --pager and batch as processes against a simulated pager on each
// link, its memory kept in a file between runs as a seated pager keeps it between commands.
#include <regex>

#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

constexpr int kCapcode1 = 0x360;
constexpr int kPrompt1Text = 0x116;
constexpr int kIdentity = 0x3E1;

using PagerCommandsTest = SimulatedPagerTest;

TEST_P(PagerCommandsTest, WriteThenVerifyAndTheFirstDifference) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode1=1000").status, 0);

    // No memory file yet: the pager is a factory-fresh QRV47, and is kept afterwards.
    Outcome w = pager("write " + file);
    ASSERT_EQ(w.status, 0) << w.all();
    EXPECT_NE(w.err.find("Verify Success!"), std::string::npos) << w.err;
    auto memory = read_bytes(mem);
    ASSERT_EQ(memory.size(), static_cast<std::size_t>(kMemorySize));
    const auto table = read_bytes(file);
    EXPECT_TRUE(std::equal(table.begin(), table.end(), memory.begin()));

    Outcome v = pager("verify " + file);
    EXPECT_EQ(v.status, 0) << v.all();
    EXPECT_NE(v.err.find("Verify Success!"), std::string::npos);

    // Every differing byte is named, not only the first the verify stopped at.
    memory[kCapcode1 + 2] ^= 0x10;  // 1000 = 0x0003E8 -> 0x0003F8
    memory[0x3FC] ^= 0x01;
    write_bytes(mem, memory);
    v = pager("verify " + file);
    EXPECT_EQ(v.status, 1) << v.all();
    EXPECT_NE(v.err.find("Verify Error!\n0x362 (capcode1): expected E8, pager F8\n0x3FC ((no "
                         "field)): expected FF, pager FE\n"),
              std::string::npos)
        << v.err;

    // Past the limit the rest is counted.
    memory = read_bytes(mem);
    for (int a = 0x100; a < 0x140; ++a) memory[a] ^= 0xFF;
    write_bytes(mem, memory);
    v = pager("verify " + file);
    EXPECT_NE(v.err.find("... and 50 more differing bytes\n"), std::string::npos) << v.err;
}

TEST_P(PagerCommandsTest, ReadIntoAFileAndDiffWithThePager) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode2=4242 band=400-499MHz").status, 0);
    ASSERT_EQ(pager("write " + file).status, 0);

    const std::string copy = path("copy.tbl");
    const Outcome r = pager("read " + copy);
    ASSERT_EQ(r.status, 0) << r.all();
    EXPECT_NE(r.err.find("Read success!"), std::string::npos);
    EXPECT_EQ(run("diff " + file + " " + copy).out, "");
    EXPECT_EQ(lines_of(run("get " + copy + " band capcode2").out),
              (std::vector<std::string>{"400-499MHz", "0004242"}));
    // Save As semantics: an existing file is not replaced without a Yes.
    EXPECT_EQ(pager("read " + copy).status, 1);

    const std::string other = new_table("other.tbl");
    const Outcome d = pager("diff " + other + " --pager");
    EXPECT_EQ(d.status, 1) << d.all();
    const auto lines = lines_of(d.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "band: 130-180MHz -> 400-499MHz"), lines.end())
        << d.out;
    EXPECT_NE(std::find(lines.begin(), lines.end(), "capcode2: 1234560 -> 0004242"), lines.end());
    EXPECT_EQ(pager("diff " + file + " --pager").status, 0);
}

// A pager's memory may hold any byte: diff --pager shows its control characters escaped.
TEST_P(PagerCommandsTest, ControlCharactersFromThePagerAreShownEscaped) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " prompt.1=ABCDEF").status, 0);
    ASSERT_EQ(pager("write " + file).status, 0);
    auto memory = read_bytes(mem);
    const std::string evil = "\x1B[2J\n\x9D";
    std::copy(evil.begin(), evil.end(), memory.begin() + kPrompt1Text);
    write_bytes(mem, memory);
    const Outcome d = pager("diff " + file + " --pager");
    EXPECT_EQ(d.status, 1) << d.all();
    const auto lines = lines_of(d.out);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "prompt.1: \"ABCDEF\" -> \"\\x1B[2J\\n\\u009D\""),
        lines.end())
        << d.out;
    EXPECT_EQ(d.out.find('\x1B'), std::string::npos);
}

TEST_P(PagerCommandsTest, ReadOfAnotherModelIsRefusedOnOneLine) {
    ASSERT_EQ(pager("verify " + new_table("t.tbl")).status, 0);  // creates the memory file
    auto memory = read_bytes(mem);
    const std::string identity = "ABC12PCB2SW007";
    std::copy(identity.begin(), identity.end(), memory.begin() + kIdentity);
    write_bytes(mem, memory);

    const std::string file = path("read.tbl");
    const Outcome r = pager("read " + file);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("This pager is not QRV47 ! It is ABC12 ( PCB PCB2, Software SW007 )\n"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Only the parallel port checks what it read against the image it had: a pager whose
// signature differs gives "Read success!" and then the refusal, and nothing may be saved.
TEST_P(PagerCommandsTest, ReadFailingTheValidityCheckSavesNothing) {
    ASSERT_EQ(pager("verify " + new_table("t.tbl")).status, 0);  // creates the memory file
    auto memory = read_bytes(mem);
    memory[0x000] = 0x00;
    write_bytes(mem, memory);

    const std::string file = path("read.tbl");
    const Outcome r = pager("read " + file);
    EXPECT_NE(r.err.find("Read success!\n"), std::string::npos) << r.err;
    if (lpt()) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("The data in this pager is wrong!\n"), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(file));
    } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_bytes(file)[0x000], 0x00);
    }
}

TEST_P(PagerCommandsTest, NoToTheQuestionAboutAnErasedPagerWritesNothing) {
    write_bytes(mem, std::vector<std::uint8_t>(kMemorySize, 0xFF));
    const Outcome w = pager("write " + new_table("t.tbl"), "--no");
    EXPECT_EQ(w.status, 1);
    // The parallel port recognises an erased pager; over USB it is just not a QRV47.
    EXPECT_NE(w.err.find(lpt() ? "The program data is empty ! Are you sure overwrite it? [y/N] no"
                               : "The program data is wrong ! Are you sure overwrite it? [y/N] no"),
              std::string::npos)
        << w.err;
    EXPECT_EQ(read_bytes(mem), std::vector<std::uint8_t>(kMemorySize, 0xFF));
}

// National letters go to the pager in its own codes and come back as PC characters.
TEST_P(PagerCommandsTest, FrenchPromptTravelsInThePagerCharset) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file +
                  " prompt-language=French 'prompt.1=\xC2\xAF"
                  "AB'")
                  .status,
              0);
    ASSERT_EQ(pager("write " + file).status, 0);
    EXPECT_EQ(read_bytes(mem)[kPrompt1Text], 126);
    const std::string copy = path("copy.tbl");
    ASSERT_EQ(pager("read " + copy).status, 0);
    EXPECT_EQ(read_bytes(copy)[kPrompt1Text], 175);
    // Printed in UTF-8 again.
    EXPECT_EQ(run("get " + copy + " prompt.1").out,
              "\"\xC2\xAF"
              "AB\"\n");
}

// The log gets its header once, numbers pagers across runs, and keeps capcodes as text.
TEST_P(PagerCommandsTest, BatchWritesCountedPagersAndLogsEach) {
    const std::string file = new_table("t.tbl");
    const auto before = read_bytes(file);
    const std::string log = path("run.csv");
    // Practice keeps the log its command line names; each run's own register, so that each
    // starts from the table's capcodes.
    auto practice = [&](const std::string& name) { return " --register " + path(name); };
    Outcome b =
        pager("batch " + file, "--increase 1,2 --count 2 --log " + log + practice("p1.sqlite"));
    ASSERT_EQ(b.status, 0) << b.all();
    // A simulated pager is a rehearsal: FILE stays as it was, and the run says where a real
    // one would go on.
    EXPECT_EQ(read_bytes(file), before);
    EXPECT_NE(b.err.find(file + " not changed; a real run would continue with capcode 1 1234569, "
                                "capcode 2 1234562"),
              std::string::npos)
        << b.err;
    b = pager("batch " + file, "--increase 1 --count 1 --log " + log + practice("p2.sqlite"));
    ASSERT_EQ(b.status, 0) << b.all();

    const auto lines = lines_of(slurp(log));
    ASSERT_EQ(lines.size(), 4u) << slurp(log);
    EXPECT_EQ(lines[0],
              "time,pager,capcode1,capcode2,outcome,table,link,port,host,user,backup,"
              "message,job,label");
    const std::regex line(
        R"re(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d,(\d),="(\d{7})",="(\d{7})",ok,"([^"]*)",)re"
        R"re(([a-z-]+),"[^"]*","[^"]*","[^"]*","","Verify Success!",,$)re");
    const std::vector<std::vector<std::string>> expected = {
        {"1", "1234567", "1234560"}, {"2", "1234568", "1234561"}, {"3", "1234567", "1234560"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_search(lines[i + 1], m, line)) << lines[i + 1];
        EXPECT_EQ(m[1], expected[i][0]);
        EXPECT_EQ(m[2], expected[i][1]);
        EXPECT_EQ(m[3], expected[i][2]);
        EXPECT_EQ(m[4], file);
        EXPECT_EQ(m[5], std::string(GetParam()) + "-simulated");
    }
    // The pager holds the last capcodes written.
    const auto memory = read_bytes(mem);
    EXPECT_EQ((memory[kCapcode1] & 0x7F) << 16 | memory[kCapcode1 + 1] << 8 | memory[kCapcode1 + 2],
              1234567);
}

TEST_P(PagerCommandsTest, BatchAtTheCapcodeLimitAndDeclinedPagers) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode1=2097151").status, 0);
    const std::string log = path("run.csv");
    // Practice, into a register of its own, keeps the log its command line names.
    const std::string practice = " --register " + path("practice.sqlite");
    Outcome b = pager("batch " + file, "--increase 1,2 --log " + log + practice);  // one pager
    EXPECT_EQ(b.status, 0) << b.all();
    EXPECT_NE(b.err.find("would continue with capcode 1 2097151, capcode 2 1234561"),
              std::string::npos)
        << b.err;

    // --yes answers questions about files only: an erased pager takes --force.  Capcode 1,
    // not increased now, goes into every pager: the shop declares it a group capcode.
    ASSERT_EQ(run("register group add 2097151").status, 0);
    ASSERT_EQ(run("register group add 2097151" + practice).status, 0);
    write_bytes(mem, std::vector<std::uint8_t>(kMemorySize, 0xFF));
    b = pager("batch " + file, "--increase 2 --count 1 --yes --log " + log + practice);
    EXPECT_EQ(b.status, 1);
    EXPECT_NE(b.err.find("[y/N] no (--force answers Yes)"), std::string::npos) << b.err;
    EXPECT_EQ(read_bytes(mem), std::vector<std::uint8_t>(kMemorySize, 0xFF));

    const auto lines = lines_of(slurp(log));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find(",1,=\"2097151\",=\"1234560\",ok,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(",\"Verify Success!; Capcode 1 > 2097151 so can not be increase!\""),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find(",2,=\"2097151\",=\"1234560\",declined,"), std::string::npos)
        << lines[2];
    EXPECT_NE(lines[2].find("Are you sure overwrite it? No\""), std::string::npos) << lines[2];

    b = pager("batch " + file, "--increase 2 --count 1 --yes --force");
    EXPECT_EQ(b.status, 0) << b.all();
    EXPECT_NE(b.err.find("[y/N] yes (--force)"), std::string::npos) << b.err;
}

// A configuration text that `job new` takes as a job's configuration is written as its pagers
// are: over a fresh table.
TEST_P(PagerCommandsTest, WriteTakesAConfigurationTextAsAJobDoes) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode1=4321").status, 0);
    const std::string text = path("site.txt");
    ASSERT_EQ(run("export " + file + " -o " + text).status, 0);
    const Outcome w = pager("write " + text);
    ASSERT_EQ(w.status, 0) << w.all();
    const auto memory = read_bytes(mem);
    EXPECT_EQ((memory[kCapcode1] & 0x7F) << 16 | memory[kCapcode1 + 1] << 8 | memory[kCapcode1 + 2],
              4321);
    // Anything else is still refused as a table.
    std::ofstream(path("notes.txt")) << "not a configuration\n";
    EXPECT_EQ(pager("write " + path("notes.txt")).status, 1);
}

TEST_P(PagerCommandsTest, TraceShowsTheTraffic) {
    const Outcome v = pager("verify " + new_table("t.tbl"), "--trace");
    ASSERT_EQ(v.status, 0) << v.all();
    // Timestamped: seconds.milliseconds, then the traffic.
    // The parallel port: one transaction per line with the address of its first data byte.
    const std::regex start(lpt() ? R"((?:^|\n) +\d+\.\d{3} @0x000 START >A0 ack >00 ack START )"
                                 : R"((?:^|\n) +\d+\.\d{3} > 4D 6F 72 76 61 6E 65)");
    EXPECT_TRUE(std::regex_search(v.err, start)) << v.err.substr(0, 2000);
    if (lpt()) {
        EXPECT_NE(v.err.find(" <55 ack <AA ack <AA ack <55 ack"), std::string::npos);
        EXPECT_TRUE(std::regex_search(v.err, std::regex(R"(\n +\d+\.\d{3} @0x010 <0A ack)")))
            << v.err.substr(0, 2000);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, PagerCommandsTest, ::testing::Values("lpt", "usb"),
                         [](const auto& info) { return std::string(info.param); });

// A programmer that is not there is reported the way the window reports it, and nothing runs.
TEST_F(CliTest, PagerCommandWithoutAProgrammer) {
    const std::string file = new_table("t.tbl");
    const Outcome r = run("verify " + file + " --link usb --port " + path("no-such-tty"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("The Programmed Board is not responding!"), std::string::npos) << r.err;

    EXPECT_EQ(run("batch " + file + " --simulate").status, 2);  // no --increase
    EXPECT_EQ(run("write " + file + " --simulate --port /dev/parport0").status, 2);
    EXPECT_EQ(run("verify " + file + " --link serial").status, 2);
    EXPECT_EQ(run("set " + file + " capcode1=9 --simulate").status, 2);
}

}  // namespace
}  // namespace qrv47::cli::testing
