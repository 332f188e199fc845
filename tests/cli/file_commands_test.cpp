// get, set and diff on table files, as processes.
#include <sys/stat.h>
#include <unistd.h>

#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

class FileCommandsTest : public CliTest {
protected:
    // The values of `names`, one per line.
    std::vector<std::string> get(const std::string& file, const std::string& names) {
        const Outcome r = run("get " + file + " " + names);
        EXPECT_EQ(r.status, 0) << r.all();
        return lines_of(r.out);
    }
};

// Each edit goes through the window's own events, so the side effects the window has come
// along: the band loads its frequency and baud rate, a language its prompts.
TEST_F(FileCommandsTest, SetEditsAsTheWindowDoes) {
    struct Case {
        const char* edits;
        const char* names;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"frequency=1530100",
         "frequency channel-spacing pll-r pll-n",
         {"1530100", "10KHz", "1401", "66D2"}},
        {"capcode1=1000 capcode3.enable=on", "capcode1 capcode3.enable", {"0001000", "on"}},
        {"baud=#0", "baud", {"2400 bps"}},
        {"baud=512 reminder-duration=2 personal.memory=4",
         "baud reminder-duration personal.memory",
         {" 512 bps", "2 minutes", "4KB"}},
        {"'baud=512 bps'", "baud", {" 512 bps"}},
        {"band=400-499MHz",
         "band frequency baud multiplier",
         {"400-499MHz", "4620000", "1200 bps", "3"}},
        {"band=#3", "band frequency baud", {"929-932MHz", "9310125", "2400 bps"}},
        {"'band=130-180MHz-GP(RoHS)' frequency=1530025",
         "band pll-r pll-n synth-marker",
         {"130-180MHz-GP(RoHS)", "82F11", "66D080", "170"}},
        {"prompt-language=French", "prompt-language", {"French"}},
        {"prompt-language=#3", "prompt-language", {"German"}},
        {"access-code=42", "access-code", {"0042"}},
        {"'prompt.1=  HELLO' capcode2.B.enable=off",
         "prompt.1 capcode2.functions",
         {"\"  HELLO\"", "En:v-vv Priority:---- Disp:AAAA Type:PPPP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits);
        const std::string file = new_table("t.tbl");
        const Outcome r = run("set " + file + " " + c.edits);
        ASSERT_EQ(r.status, 0) << r.all();
        EXPECT_EQ(get(file, c.names), c.values);
        std::filesystem::remove(file);
    }
}

// A refused edit says why, exits 1 and saves nothing, not even the edits before it.
TEST_F(FileCommandsTest, RefusedEditLeavesTheFileAsItWas) {
    struct Case {
        const char* edits;
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"capcode1=1000 frequency=1800001", "frequency",
         "Frequency setting error(1300000 < = Frequency < =1800000 )"},
        {"frequency=1530010", "frequency", "Channel Spacing Error!"},
        {"capcode2=2097152", "capcode2", "Please insert a number between 0000007 to 2097151"},
        {"capcode2=12a", "capcode2", "Please insert a numeric!"},
        {"access-code=12345", "access-code", "Please insert a number between 0000 to 9999"},
        {"'prompt.2=ABCDEFGHIJKLMNOPQRS'", "prompt.2",
         "Can not exceed 18 characters exclude left space!"},
        {"prompt.3=\xD0\x96"
         "AB\xE2\x82\xAC",
         "prompt.3", "\"\xD0\x96\" (U+0416) is not a character"},
        {"baud=300", "baud",
         "\"300\" is not in the list (\"2400 bps\", \" 512 bps\", \"1200 bps\""},
        {"reminder-duration=5", "reminder-duration", "\"5\" is not in the list"},
        {"pll-r=1234", "pll-r", "the window works this out"},
        {"alert-tone=Vibration", "alert-tone",
         "the window does not offer \"Alert Tone\" now; set menu.set-alert-disable=on first"},
        {"capcode1.enable=maybe", "capcode1.enable", "\"maybe\" is neither on nor off"},
    };
    const std::string file = new_table("t.tbl");
    const auto before = read_bytes(file);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits);
        const Outcome r = run("set " + file + " " + c.edits);
        EXPECT_EQ(r.status, 1) << r.all();
        // Named by field, the window's words, and that nothing was saved.
        EXPECT_NE(r.err.find(std::string("qrv47ctl: ") + c.field + ": " + c.message),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("\xE2\x80\x94 " + file + " not changed\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(read_bytes(file), before);
    }
}

// What the window only warns about is printed as a warning, applied and saved.
TEST_F(FileCommandsTest, WarningsAreAppliedAndSaved) {
    struct Case {
        const char* edits;
        const char* warning;
        const char* names;
        std::vector<std::string> values;
    };
    const Case cases[] = {
        {"battery-med=1.14V",
         "qrv47ctl: warning: battery-med: Waring ! You must let ( Level-High > Level-Med > "
         "Level-Low ).",
         "battery-med",
         {"1.14V"}},
        {"maildrop1.memory=3.0KB personal.memory=15KB",
         "qrv47ctl: warning: personal.memory: The total amount of memory can not exceed 27KB!",
         "maildrop1.memory",
         {"3.0KB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edits);
        const std::string file = new_table("t.tbl");
        const Outcome r = run("set " + file + " " + c.edits);
        EXPECT_EQ(r.status, 0) << r.all();
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
        EXPECT_EQ(get(file, c.names), c.values);
        std::filesystem::remove(file);
    }
}

// A band whose remembered frequency does not fit its channel spacing warns and goes on; the
// frequency given in the same command is typed after the band, whatever the order on the
// command line.
TEST_F(FileCommandsTest, EditsAreMadeInAnOrderTheWindowTakes) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " frequency=1530100").status, 0);
    const Outcome warned = run("set " + file + " band=929-932MHz");
    EXPECT_EQ(warned.status, 0) << warned.all();
    EXPECT_NE(warned.err.find("qrv47ctl: warning: band: Channel Spacing Error!"), std::string::npos)
        << warned.err;
    const std::string fresh = new_table("fresh.tbl");
    const Outcome r = run("set " + fresh +
                          " frequency=929.0125MHz alert-tone=Vibration band=929 "
                          "menu.set-alert-disable=on battery-low=1.43V battery-med=1.48V "
                          "battery-high=1.58V");
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(get(fresh, "band frequency alert-tone battery-high"),
              (std::vector<std::string>{"929-932MHz", "9290125", "Vibration", "1.58V"}));
}

// Latin prompts are printed in UTF-8, whatever single-byte character they hold.
TEST_F(FileCommandsTest, TextsInUtf8) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " 'prompt.3=Men\xC3\xBC \xE2\x82\xAC'").status, 0);
    auto bytes = read_bytes(file);
    const int record = 0x13C;         // prompt.3, at its image address in the file
    EXPECT_EQ(bytes[record + 1], 6);  // characters, not UTF-8 bytes
    EXPECT_EQ(get(file, "prompt.3"), std::vector<std::string>{"\"Men\xC3\xBC \xE2\x82\xAC\""});
    const Outcome json = run("show " + file + " --json");
    EXPECT_NE(json.out.find("\"prompt.3\": \"\\\"Men\xC3\xBC \xE2\x82\xAC\\\"\""),
              std::string::npos);
    const std::string other = new_table("o.tbl");
    EXPECT_NE(run("diff " + other + " " + file).out.find("-> \"Men\xC3\xBC \xE2\x82\xAC\""),
              std::string::npos);
}

// A table with a 2 GiB tail of holes: set keeps the tail and takes no more room than before.
TEST_F(FileCommandsTest, SetKeepsASparseTailSparse) {
    const std::string file = new_table("t.tbl");
    const off_t size = 1024 + (off_t{2} << 30);
    ASSERT_EQ(::truncate(file.c_str(), size), 0);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    ASSERT_EQ(run("set " + file + " capcode2=4242").status, 0);
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, size);
    EXPECT_LE(after.st_blocks, before.st_blocks + 16) << "the tail's holes were filled";
    EXPECT_EQ(get(file, "capcode2"), std::vector<std::string>{"0004242"});
}

TEST_F(FileCommandsTest, GetAndSetUsage) {
    const std::string file = new_table("t.tbl");
    EXPECT_EQ(get(file, "capcode2 band capcode1.functions"),
              (std::vector<std::string>{"1234560", "130-180MHz",
                                        "En:vvvv Priority:---- Disp:AAAA Type:PPPP"}));
    EXPECT_EQ(get(file, "CAPCODE2 Summary.PG"),
              (std::vector<std::string>{"1234560", "Memory(KB):03 History:15 Alert Length:08"}));
    EXPECT_EQ(run("get " + file + " nosuch").status, 2);
    EXPECT_EQ(run("set " + file + " nosuch=1").status, 2);
    // A near miss is named, and the error is one line and where to look.
    const Outcome miss = run("set " + file + " capcod1=1000");
    EXPECT_EQ(miss.status, 2);
    EXPECT_EQ(miss.err,
              "qrv47ctl: no field named capcod1; did you mean capcode1?\n"
              "try 'qrv47ctl fields'\n");
    EXPECT_EQ(run("set " + file + " Capcode1=1000").status, 0);
    EXPECT_EQ(run("set " + file + " frequency").status, 2);
    EXPECT_EQ(run("set " + file).status, 2);
    // The window's messages about a file are printed under the file's name.
    const Outcome absent = run("set " + path("absent.tbl") + " capcode1=1000");
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.err, path("absent.tbl") + ": This file is not exit!\n");
    EXPECT_EQ(run("new " + file).err,
              file +
                  ": This file is arealy exist ! Are you sure overwrite this file? [y/N] no "
                  "(no terminal to ask)\n");
}

// A name from outside never drives the terminal, in a refusal or a usage error either.
TEST_F(FileCommandsTest, NamesAreShownEscaped) {
    const std::string file = path("e\x1b[2J.tbl");
    ASSERT_EQ(run("new '" + file + "'").status, 0);
    const Outcome refused = run("set '" + file + "' capcode2=2097152");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(path("e\\x1B[2J.tbl") + " not changed\n"), std::string::npos)
        << refused.err;
    const Outcome unknown = run("set '" + file + "' 'x\x1b[2J=1'");
    EXPECT_EQ(unknown.status, 2);
    for (const Outcome* r : {&refused, &unknown})
        EXPECT_EQ(r->err.find('\x1b'), std::string::npos) << r->err;
}

// A table may hold any byte in a prompt: every value printed as text shows control characters
// escaped, one value a line; JSON carries the exact characters, every control escaped.
TEST_F(FileCommandsTest, ControlCharactersInATableNeverReachTheTerminal) {
    const std::string file = new_table("t.tbl");
    const std::string other = new_table("o.tbl");
    ASSERT_EQ(run("set " + file + " prompt.3=ABCDEFGHIJ").status, 0);
    auto bytes = read_bytes(file);
    const int text = 0x13C + 2;  // prompt.3's characters
    const std::string evil = "A\x1B]0;\t\x07\n\r\x81";
    std::copy(evil.begin(), evil.end(), bytes.begin() + text);
    write_bytes(file, bytes);
    const std::string shown = "\"A\\x1B]0;\\t\\x07\\n\\r\\u0081\"";

    EXPECT_EQ(get(file, "prompt.3 capcode2"), (std::vector<std::string>{shown, "1234560"}));
    const Outcome show = run("show " + file);
    const Outcome diff = run("diff " + other + " " + file);
    EXPECT_NE(show.out.find("\nprompt.3 = " + shown + "\n"), std::string::npos) << show.out;
    EXPECT_NE(diff.out.find(" -> " + shown + "\n"), std::string::npos) << diff.out;
    for (const Outcome* r : {&show, &diff}) {
        for (const char raw : {'\x1B', '\x07', '\t', '\r'})
            EXPECT_EQ(r->out.find(raw), std::string::npos) << int(raw) << "\n" << r->out;
        EXPECT_EQ(r->out.find("\xC2\x81"), std::string::npos) << r->out;
    }
    const Outcome json = run("show " + file + " --json");
    EXPECT_NE(
        json.out.find("\"prompt.3\": \"\\\"A\\u001b]0;\\u0009\\u0007\\u000a\\u000d\\u0081\\\"\""),
        std::string::npos)
        << json.out;
}

// Prompt text takes only printable characters: a value with a control character is refused
// by name and the table stays as it was.
TEST_F(FileCommandsTest, SetRefusesControlCharactersInPrompts) {
    const std::string file = new_table("t.tbl");
    const auto before = read_bytes(file);
    const std::pair<const char*, const char*> refused[] = {
        {"\x1B]0;TITLE\x07", "U+001B is a control character"},
        {"A\tB", "U+0009 is a control character"},
        {"A\nB", "U+000A is a control character"},
        {"A\rB", "U+000D is a control character"},
        {"A\x7F", "U+007F is a control character"},
        {"A\xC2\x81", "U+0081 is a control character"},
    };
    for (const auto& [value, why] : refused) {
        SCOPED_TRACE(why);
        const Outcome r = run("set " + file + " 'prompt.1=" + value + "'");
        EXPECT_EQ(r.status, 1) << r.all();
        EXPECT_NE(r.err.find(std::string("prompt.1: ") + why), std::string::npos) << r.err;
        EXPECT_EQ(read_bytes(file), before);
    }
}

TEST_F(FileCommandsTest, DiffNamesFieldsThenOtherBytes) {
    const std::string a = new_table("a.tbl");
    const std::string b = new_table("b.tbl");
    Outcome same = run("diff " + a + " " + b);
    EXPECT_EQ(same.status, 0);
    EXPECT_EQ(same.out, "");

    ASSERT_EQ(run("set " + b + " capcode2=42 frequency=1530100").status, 0);
    auto bytes = read_bytes(b);
    bytes[0x3FC] = 0x00;  // no setting lives there
    write_bytes(b, bytes);
    const Outcome r = run("diff " + a + " " + b);
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_EQ(lines_of(r.out), (std::vector<std::string>{
                                   "frequency: 1530000 -> 1530100",
                                   "spacing-code: 3 -> 2",
                                   "pll-r: 1001 -> 1401",
                                   "pll-n: 5240 -> 66D2",
                                   "capcode2: 1234560 -> 0000042",
                                   "0x3FC: FF -> 00",
                               }));

    EXPECT_EQ(run("diff " + a + " " + path("absent.tbl")).status, 2);
    EXPECT_EQ(run("diff " + a).status, 2);
}

}  // namespace
}  // namespace qrv47::cli::testing
