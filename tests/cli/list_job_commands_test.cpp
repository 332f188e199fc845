// A customer's list from the shell, and a customer's call answered from the register: job new
// reads the list as the customer sent it (shown first with --dry-run, which makes nothing),
// its labels reach the records, and register --capcode says whose a pager is.
#include <gtest/gtest.h>

#include <fstream>

#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

// Each test gets a fresh table and a register path that does not exist yet. `named` is appended to
// every command so that all of them share that one register file, and a dry run can be checked by
// the file still being absent.
class ListJobCommandsTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        table = new_table("t.tbl");
        named = " --register " + path("practice.sqlite");
    }
    // Writes the bytes exactly as given, in binary and truncating any earlier content, and returns
    // the path. Inputs such as cp1252 or UTF-16 therefore reach the tool with no newline or
    // encoding change.
    std::string list(const std::string& name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
        return path(name);
    }
    std::string table, named;
};

// Excel in a European locale: semicolons, cp1252, capcodes kept as text, columns the job does
// not need; a bed number mapped to the label.
TEST_F(ListJobCommandsTest, ADryRunShowsTheListAsReadAndMakesNothing) {
    // RIC is written once as ="0170051", the Excel form that keeps leading zeros, and once as
    // 0170052.0. The dry run must show both as plain seven-digit capcodes. The cp1252 byte \xE7
    // must come back as the UTF-8 pair \xC3\xA7. Only rows 1 and 2 are checked; the trailing ;;;
    // line is not.
    const std::string csv = list("ward.csv",
                                 "RIC;Bed;Department;Extension\r\n"
                                 "=\"0170051\";B1 Fran\xE7oise;ICU;12\r\n"
                                 "0170052.0;B2;ICU;\r\n;;;\r\n");
    const std::string command = "job new ward-7 --table " + table + " --rows " + csv +
                                " --map Bed=label --customer 'St Mary'" + named;
    const Outcome dry = run(command + " --dry-run");
    ASSERT_EQ(dry.status, 0) << dry.all();
    for (const std::string& said :
         {"read as " + csv + ": separator ';', encoding cp1252",
          std::string("columns used: RIC -> capcode1, Bed -> label"),
          std::string("columns ignored: Department, Extension"),
          std::string("line 2 (row 1): capcode1=0170051, label=B1 Fran\xC3\xA7oise"),
          std::string("line 3 (row 2): capcode1=0170052, label=B2"),
          std::string("nothing was stored")})
        EXPECT_NE(dry.all().find(said), std::string::npos) << said << "\n" << dry.all();
    // A dry run must not even create the register database, so opening it for reading must fail.
    EXPECT_FALSE(std::ifstream(path("practice.sqlite")).good()) << "a dry run creates no register";

    const Outcome made = run(command);
    ASSERT_EQ(made.status, 0) << made.all();
    EXPECT_NE(made.all().find("columns ignored: Department, Extension"), std::string::npos);
    // After the real run both capcodes belong to ward-7. The same dry run now fails with status 1,
    // so a dry run still checks the list against the register.
    const Outcome again = run(command + " --dry-run");
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.all().find("line 2 (row 1): capcode 0170051 is held for another job"),
              std::string::npos)
        << again.all();

    // A refusal names the row, the column and the value.
    const Outcome bad =
        run("job new other --table " + table + " --rows " +
            list("bad.csv", "Pager,Name\n0170060,A\n17OO61,B\n") + named + " --dry-run");
    // 17OO61 has capital letters O where digits belong. The refusal must name the file, the line,
    // the row, the column by number and header, and the quoted value.
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.all().find("bad.csv line 3 (row 2), column 1 (Pager): \"17OO61\": "),
              std::string::npos)
        << bad.all();
    // A --map without '=', or with a target that is not a field name, is a list error with status
    // 1.
    for (const char* wrong : {" --map Bed", " --map Bed=lable"}) {
        const Outcome o = run(command + wrong + " --dry-run");
        EXPECT_EQ(o.status, 1) << wrong;
    }
    // With --block instead of --rows, both --dry-run and --map are usage errors with status 2,
    // unlike the status 1 of the list errors above.
    EXPECT_EQ(run("job new x --table " + table + " --block 2 --dry-run" + named).status, 2);
    EXPECT_EQ(run("job new x --table " + table + " --block 2 --map a=label" + named).status, 2);
}

// "The pager with capcode 0170052 is broken: whose is it?"
TEST_F(ListJobCommandsTest, RegisterByCapcodeAnswersACustomersCall) {
    // This is a UTF-16 little-endian list with a byte order mark and tab separators. The explicit
    // length of 68 keeps the embedded NUL bytes, which would otherwise end the string at the first
    // one. Each digit sits in its own literal so that "\0" followed by a digit is not read as a
    // longer octal escape.
    const std::string csv =
        list("ward.csv", "\xFF\xFE" + std::string("P\0a\0g\0e\0r\0\t\0W\0a\0r\0d\0\n\0"
                                                  "1\0"
                                                  "7\0"
                                                  "0\0"
                                                  "0\0"
                                                  "0\0"
                                                  "5\0"
                                                  "1\0\t\0"
                                                  "W\0"
                                                  "3\0\n\0"
                                                  "1\0"
                                                  "7\0"
                                                  "0\0"
                                                  "0\0"
                                                  "0\0"
                                                  "5\0"
                                                  "2\0\t\0"
                                                  "I\0C\0U\0\n\0",
                                                  68));
    // No --map is given, yet the Ward values later appear as labels: ICU for row 2 and W3 for row
    // 1.
    ASSERT_EQ(run("job new ward-7 --customer 'St Mary' --table " + table + " --rows " + csv + named)
                  .status,
              0);
    // The simulated batch of 2 programs both rows and writes the production log that is checked
    // below.
    const Outcome batch =
        run("batch --job ward-7 --count 2 --link usb --simulate --log " + path("log.csv") + named);
    ASSERT_EQ(batch.status, 0) << batch.all();

    // 1700052 is the list's second row. The output is one header line and one pager line.
    const Outcome shown = run("register --capcode 1700052" + named);
    ASSERT_EQ(shown.status, 0) << shown.all();
    const std::vector<std::string> rows = lines_of(shown.out);
    ASSERT_EQ(rows.size(), 2u) << shown.out;
    for (const char* column : {"JOB", "CUSTOMER", "LABEL", "STATION", "OUTCOME", "TIME (UTC)"})
        EXPECT_NE(rows[0].find(column), std::string::npos) << column;
    for (const char* cell : {"ward-7", "St Mary", "ICU", "verified", "1700052"})
        EXPECT_NE(rows[1].find(cell), std::string::npos) << cell << "\n" << rows[1];

    // job_row is the list row as a string, and chain is empty for this pager.
    const Outcome json = run("register --capcode 1700052 --json" + named);
    for (const char* field : {"\"job_name\": \"ward-7\"", "\"customer\": \"St Mary\"",
                              "\"label\": \"ICU\"", "\"job_row\": \"2\"", "\"chain\": \"\""})
        EXPECT_NE(json.out.find(field), std::string::npos) << field << "\n" << json.out;

    // The CSV output has a header plus one line per pager, so two pagers give 3 lines.
    const Outcome csv_out = run("register --csv" + named);
    const std::vector<std::string> lines = lines_of(csv_out.out);
    ASSERT_EQ(lines.size(), 3u) << csv_out.out;
    EXPECT_NE(lines[0].find(",job,job_row,label,"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(",job_name,customer,chain"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"ward-7\",\"St Mary\""), std::string::npos) << lines[1];

    // The production log and the register's export carry the job and the label.
    for (const std::string& file : {path("log.csv"), path("export.csv")}) {
        // Only the export has to be made here; the batch above already wrote log.csv.
        if (file == path("export.csv")) {
            ASSERT_EQ(run("register --export " + file + named).status, 0);
        }
        const std::vector<std::string> log = lines_of(slurp(file));
        ASSERT_EQ(log.size(), 3u) << file;
        // ",message,job,label" is 18 characters, so the header must end with exactly these
        // columns. The first data row must end with the first list row's job and label, W3.
        EXPECT_EQ(log[0].substr(log[0].size() - 18), ",message,job,label") << log[0];
        EXPECT_EQ(log[1].substr(log[1].size() - 14), ",\"ward-7\",\"W3\"") << log[1];
    }
}

// A log an older program began, its header without job and label, is continued.
TEST_F(ListJobCommandsTest, AnOldLogIsContinued) {
    // This old log has the older 12-column header and one row for pager 7.
    const std::string log = path("old.csv");
    std::ofstream(log) << "time,pager,capcode1,capcode2,outcome,table,link,port,host,user,backup,"
                          "message\n2026-01-01T10:00:00+00:00,7,=\"0001000\",,ok,\"t.tbl\",usb,"
                          "\"sim\",\"h\",\"u\",,\"\"\n";
    ASSERT_EQ(run("job new ward-7 --table " + table + " --block 2" + named).status, 0);
    const Outcome batch =
        run("batch --job ward-7 --count 1 --link usb --simulate --log " + log + named);
    ASSERT_EQ(batch.status, 0) << batch.all();
    const std::vector<std::string> lines = lines_of(slurp(log));
    // Three lines: the old header, the old row and one appended row.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("time,pager,", 0), 0u);
    // The pager field is the one right after the first comma and must be 8, one past the 7 in the
    // old row.
    EXPECT_EQ(lines[2].find(",8,"), lines[2].find(',')) << lines[2];
    // The job is written even though the old header has no job column.
    EXPECT_NE(lines[2].find(",\"ward-7\","), std::string::npos) << lines[2];
}

}  // namespace
}  // namespace qrv47::cli::testing
