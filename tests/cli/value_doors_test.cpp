// Every door a value or a register's text comes in by refuses a control character or bytes
// that are not UTF-8 the same way, naming the value escaped, before anything is changed or
// taken: `set`, `apply`, a list's cells, `job new` (its name and customer) and the
// register's --label.
// (A batch's label question is a door of its own: register/job_process_test.)
#include <fstream>

#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

struct BadValue {
    std::string value;
    std::string why;    // what is wrong, as every door says it
    std::string shown;  // the value as the refusal shows it
};

const BadValue kBad[] = {
    {"12\r34", "U+000D is a control character (CR, character 3)", "12\\r34"},
    {"12\n34", "U+000A is a control character (LF, character 3)", "12\\n34"},
    {"12\t34", "U+0009 is a control character (TAB, character 3)", "12\\t34"},
    {"1\x1B[2J", "U+001B is a control character (ESC, character 2)", "1\\x1B[2J"},
    {"1234\x7F", "U+007F is a control character (DEL, character 5)", "1234\\x7F"},
    {"12\xC2\x9B"
     "34",
     "U+009B is a control character (character 3)", "12\\u009B34"},
    {"\xFF\xFE", "byte 0xFF is not valid UTF-8 (character 1)", "\\xFF\\xFE"},
};

class ValueDoorsTest : public CliTest {
protected:
    // The value as a configuration line gives it: a line end only as an escape in quotes.
    static std::string config_value(const std::string& v) {
        if (v.find_first_of("\r\n") == std::string::npos) return v;
        std::string q = "\"";
        for (char c : v) q += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
        return q + "\"";
    }
};

TEST_F(ValueDoorsTest, EachDoorRefusesTheValueByNameAndChangesNothing) {
    const std::string table = new_table("t.tbl");
    const std::string before = slurp(table);
    for (const BadValue& b : kBad) {
        SCOPED_TRACE(b.shown);
        const std::string in_value = b.why + " in the value \"" + b.shown + "\"";

        const Outcome set = run("set " + table + " 'capcode1=" + b.value + "'");
        EXPECT_EQ(set.status, 1) << set.all();
        EXPECT_NE(set.err.find("capcode1: " + in_value), std::string::npos) << set.err;
        // One message: the value is not typed key by key.
        EXPECT_EQ(set.err.find("Please insert"), std::string::npos) << set.err;

        const std::string text = path("site.txt");
        std::ofstream(text, std::ios::binary)
            << "capcode2 = 42\ncapcode1 = " << config_value(b.value) << "\n";
        const Outcome apply = run("apply " + text + " " + table);
        EXPECT_EQ(apply.status, 1) << apply.all();
        EXPECT_NE(apply.err.find(":2: capcode1: " + in_value), std::string::npos) << apply.err;
        EXPECT_EQ(slurp(table), before);

        // A customer's list: each cell is a value as `set` takes it.  (Bytes that are not
        // UTF-8 make the whole list read as cp1252, where they are letters, and said so.)
        if (b.value[0] != '\xFF') {
            const std::string list = path("ward.csv");
            std::ofstream(list, std::ios::binary)
                << "capcode1,prompt.1\n1000,\"" << b.value << "\"\n1001,B\n";
            const Outcome rows = run("job new ward --table " + table + " --rows " + list);
            EXPECT_EQ(rows.status, 1) << rows.all();
            // (The list's reader refuses a line break in a cell itself, naming the line; the
            // rest reach the value's door.)
            EXPECT_NE(rows.err.find(" line 2"), std::string::npos) << rows.err;
            if (b.value.find_first_of("\r\n") == std::string::npos)
                EXPECT_NE(rows.err.find("line 2 (row 1), column 2 (prompt.1): \"" + b.shown +
                                        "\": " + in_value),
                          std::string::npos)
                    << rows.err;
        }

        const struct {
            std::string args, what;
        } register_doors[] = {
            {"job new '" + b.value + "' --table " + table + " --block 2", "the job's name"},
            {"job new w --customer '" + b.value + "' --table " + table + " --block 2",
             "--customer"},
            {"register --label '" + b.value + "'", "--label"},
        };
        for (const auto& d : register_doors) {
            SCOPED_TRACE(d.args);
            const Outcome r = run(d.args);
            EXPECT_EQ(r.status, 2) << r.all();
            EXPECT_NE(r.err.find(b.why + " in " + d.what + " \"" + b.shown + "\""),
                      std::string::npos)
                << r.err;
        }
    }
    // No job was made on the way.
    const Outcome jobs = run("job list");
    EXPECT_EQ(jobs.status, 0) << jobs.all();
    EXPECT_EQ(lines_of(jobs.out).size(), 1u) << jobs.out;  // the header alone
}

// A configuration's lines end in LF, CRLF or a CR alone (an old Mac editor's): each setting
// is its own line, none is dropped, and a refusal names the right line.
TEST_F(ValueDoorsTest, ApplyTakesEveryKindOfLineEnd) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end[0] == '\r' && end[1] ? "CRLF" : end[0] == '\r' ? "CR" : "LF");
        const std::string table = new_table("t.tbl");
        const std::string text = path("site.txt");
        const std::string e = end;
        std::ofstream(text, std::ios::binary)
            << "# site" + e + "capcode1 = 1234" + e + e + "capcode2 = 99" + e;
        const Outcome r = run("apply " + text + " " + table);
        ASSERT_EQ(r.status, 0) << r.all();
        const Outcome got = run("get " + table + " capcode1 capcode2");
        EXPECT_EQ(lines_of(got.out), (std::vector<std::string>{"0001234", "0000099"}));

        std::ofstream(text, std::ios::binary)
            << "capcode1 = 1234" + e + e + "capcode2 = 3" + e + "capcode3 = 77" + e;
        const Outcome refused = run("apply " + text + " " + table);
        EXPECT_EQ(refused.status, 1) << refused.all();
        EXPECT_NE(refused.err.find("site.txt:3: capcode2: Please insert a number"),
                  std::string::npos)
            << refused.err;
        std::filesystem::remove(table);
    }
}

}  // namespace
}  // namespace qrv47::cli::testing
