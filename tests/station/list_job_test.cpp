// A production job's list: the CSV as a customer's spreadsheet writes it, and each row's
// values checked by the edits `qrv47ctl set` makes before anything is stored.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/capcode.h"
#include "image/default_tables.h"
#include "image/field_table.h"
#include "image/pc_text.h"
#include "station/csv_rows.h"
#include "station/production_job.h"
#include "tablefile/table_file.h"

namespace qrv47::station {
namespace {

using Cells = std::vector<std::vector<std::string>>;

TEST(CsvRows, ReadsWhatSpreadsheetsWrite) {
    struct Case {
        const char* name;
        std::string text;
        // The header as parse_csv leaves it: names lose their surrounding spaces, while cells
        // below keep theirs.
        std::vector<std::string> header;
        Cells rows;
        std::vector<int> lines;  // where each row starts
    } cases[] = {
        {"plain LF",
         "capcode1,prompt.0\n1500000,DR SMITH\n1500001,DR JONES\n",
         {"capcode1", "prompt.0"},
         {{"1500000", "DR SMITH"}, {"1500001", "DR JONES"}},
         {2, 3}},
        {"CRLF, a byte-order mark, no line end after the last row",
         "\xEF\xBB\xBF"
         "capcode1,prompt.0\r\n1500000,A\r\n1500001,B",
         {"capcode1", "prompt.0"},
         {{"1500000", "A"}, {"1500001", "B"}},
         {2, 3}},
        {"quoted: commas, doubled quotes, an empty quoted cell",
         "a,b,c\n\"x, y\",\"say \"\"hi\"\"\",\"\"\n",
         {"a", "b", "c"},
         {{"x, y", "say \"hi\"", ""}},
         {2}},
        {"a line break inside quotes moves the next row's line",
         "a,b\n\"two\nlines\",1\n3,4\n",
         {"a", "b"},
         {{"two\nlines", "1"}, {"3", "4"}},
         {2, 4}},
        {"empty cells and blank lines",
         "a,b\n\n1,\r\n\n,2\n",
         {"a", "b"},
         {{"1", ""}, {"", "2"}},
         {3, 5}},
        {"header names lose their spaces, cells keep theirs",
         " a , b\n x ,y \n",
         {"a", "b"},
         {{" x ", "y "}},
         {2}},
        {"UTF-8 kept", "name\nJos\xC3\xA9\n", {"name"}, {{"Jos\xC3\xA9"}}, {2}},
        {"semicolons, as Excel saves in many European locales; a comma is then text",
         "capcode1;prompt.0\r\n1500000;DR SMITH, A\r\n",
         {"capcode1", "prompt.0"},
         {{"1500000", "DR SMITH, A"}},
         {2}},
        {"tabs", "a\tb\n1\t2\n", {"a", "b"}, {{"1", "2"}}, {2}},
        {"cp1252, the bytes not being UTF-8",
         "name\nSt\xE9phane \x80\n",
         {"name"},
         {{"St\xC3\xA9phane \xE2\x82\xAC"}},
         {2}},
        {"UTF-16LE with its mark",
         std::string("\xFF\xFE"
                     "a\0;\0b\0\n\0\xE9\0;\0"
                     "2\0",
                     16),
         {"a", "b"},
         {{"\xC3\xA9", "2"}},
         {2}},
        {"UTF-16BE with its mark, a character beyond the first plane",
         std::string("\xFE\xFF\0a\0\n\xD8\x3D\xDE\x00", 10),
         {"a"},
         {{"\xF0\x9F\x98\x80"}},
         {2}},
        {"=\"...\" cells, bare and quoted, keep their leading zeros",
         "capcode1,b\n=\"0170051\",\"=\"\"0170052\"\"\"\n",
         {"capcode1", "b"},
         {{"0170051", "0170052"}},
         {2}},
        {"an empty last cell, a separator after the last column, a short row",
         "a,b,\n1,,\n2\n3,4,\n",
         {"a", "b"},
         {{"1", ""}, {"2", ""}, {"3", "4"}},
         {2, 3, 4}},
        {"lines of separators only are blank", "a;b\n1;2\n;\n;;\n", {"a", "b"}, {{"1", "2"}}, {2}},
    };
    // All cases share one loop, so SCOPED_TRACE puts the case's name on any failure it reports.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvTable t;
        const Status s = parse_csv(c.text, t);
        // ASSERT stops the case on a refused text, because the checks below would only add noise
        // about an empty table.
        ASSERT_TRUE(s.is_ok()) << s.message();
        EXPECT_EQ(t.header, c.header);
        // The sizes must match before indexing, so a short result stops here instead of reading
        // past t.rows or c.lines.
        ASSERT_EQ(t.rows.size(), c.rows.size());
        for (std::size_t k = 0; k < t.rows.size(); ++k) {
            EXPECT_EQ(t.rows[k].cells, c.rows[k]);
            EXPECT_EQ(t.rows[k].line, c.lines[k]);
        }
    }
}

// Every case must be refused, and its message must contain the given text; only that substring is
// pinned. The cases that start with "line N:" also pin which line gets the blame.
TEST(CsvRows, RefusesBadListsSayingWhere) {
    std::string many = "capcode1\n";
    // k runs from 0 through kCsvMaxRows inclusive, which makes kCsvMaxRows + 1 data rows after the
    // header: one row past the limit.
    for (std::size_t k = 0; k <= kCsvMaxRows; ++k) many += "1\n";
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "the list is empty"},
        {"only a mark and blank lines", "\xEF\xBB\xBF\n\r\n", "the list is empty"},
        {"header only", "capcode1,prompt.0\n", "a header but no rows"},
        {"a quote never closed", "a,b\n1,\"open\n2,3\n",
         "line 2: the quote opened here is never closed"},
        {"text after a closing quote", "a\n\"x\"y\n", "line 2: text after a closing quote"},
        {"a quote inside a bare cell", "a\nsay \"hi\"\n", "line 2: a quote inside a cell"},
        {"too many cells", "a,b\n1,2,3\n", "line 2: the row has 3 cell(s)"},
        {"a byte neither UTF-8 nor cp1252", "a\n\xE9t\xE9\n\x81\n",
         "line 3: byte 0x81 is neither UTF-8 nor a character in cp1252"},
        {"UTF-16 cut in half a character",
         std::string("\xFF\xFE"
                     "a\0\n",
                     5),
         "an odd number of bytes"},
        {"UTF-16 with half a surrogate pair",
         std::string("\xFF\xFE"
                     "a\0\n\0\x3D\xD8",
                     8),
         "line 2: half a UTF-16 character"},
        {"a mark saying UTF-8 before other bytes",
         "\xEF\xBB\xBF"
         "a\n\xE9\n",
         "starts with UTF-8's byte-order mark but is not UTF-8"},
        {"a bare carriage return", "a,b\r1,2\n", "line 1: a carriage return without a line feed"},
        {"a column without a name", "a,,c\n1,2,3\n", "line 1: column 2 of the header has no name"},
        {"too many rows", many, "more than 100000 rows"},
        {"too large", std::string(kCsvMaxBytes + 1, 'a'), "larger than 10 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvTable t;
        const Status s = parse_csv(c.text, t);
        // A refusal is required before its message is read; an accepted text has no message worth
        // searching.
        ASSERT_FALSE(s.is_ok());
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    }
}

// Each test gets a fresh temporary folder and a job table built from the default tables, with
// capcode slot 0 set to 1500000.
class ListRows : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-list-XXXXXX";
        // mkdtemp creates the folder and writes its name into tmpl in place. dir copies that name
        // before tmpl goes out of scope.
        dir = mkdtemp(tmpl);
        table = assemble_default_image(default_tables());
        store_capcode(table, 0, 1500000);
    }
    // Removing the whole folder also removes every list file written by list().
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Writes the text in binary mode, so CRs, byte-order marks and stray bytes reach the reader
    // unchanged. Truncating means each call replaces the last list. The temporary stream is closed
    // at the end of the statement, before the path is returned.
    std::string list(const std::string& text) {
        const std::string path = dir + "/list.csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    std::string dir;
    // Zeroed here and replaced in SetUp.
    PagerImage table{};
};

// A row's cell goes through the edit `set` makes, so whatever `set` refuses is refused here,
// named by line and column, before anything is stored.
TEST_F(ListRows, EveryRowIsCheckedAsSetChecksIt) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"no capcode1 column", "prompt.0\nDR SMITH\n", "no capcode1 column"},
        {"a row without capcode1", "capcode1,prompt.0\n1500001,A\n,B\n",
         "list.csv line 3 (row 2), column 1 (capcode1): no capcode1"},
        {"a setting worked out from others", "capcode1,pll-r\n1500001,1\n",
         "column 2 (pll-r): pll-r: the window works this out"},
        {"a column twice", "capcode1,CAPCODE1\n1500001,1500002\n",
         "columns 1 (capcode1) and 2 (CAPCODE1) both give capcode1"},
        {"a column and its alias", "Name,RIC,Ward\nA,1500001,B\n",
         "columns 1 (Name) and 3 (Ward) both give label"},
        {"a capcode out of range", "capcode1\n1500001\n2097152\n",
         "list.csv line 3 (row 2), column 1 (capcode1): \"2097152\": Please insert a number "
         "between"},
        {"a capcode that is no number", "Pager;Name\n1500001;A\n15OOOO2;B\n",
         "list.csv line 3 (row 2), column 1 (Pager): \"15OOOO2\": "},
        {"a line break in a label", "capcode1,label\n1500001,\"Ward\n3\"\n",
         "column 2 (label): \"Ward\\n3\": a label holds no line break"},
        {"a tab in a label", "capcode1,label\n1500001,Ward\t3\n",
         "column 2 (label): \"Ward\\t3\": a label holds no control character: U+0009 is a "
         "control character (TAB, character 5)"},
        {"an escape in a label", "capcode1;label\n1500001;\x1b[2JWard\n",
         "a label holds no control character: U+001B is a control character (ESC, character 1)"},
        {"a logo text too long", "capcode1,prompt.0\n1500001,THIS IS FAR TOO LONG A NAME\n",
         "line 2 (row 1), column 2 (prompt.0): "},
        {"a line break in a cell", "capcode1,prompt.0\n1500001,\"DR\nSMITH\"\n",
         "column 2 (prompt.0): \"DR\\nSMITH\": a pager's setting holds no line break"},
        {"a repeated capcode", "capcode1\n1500001\n1500002\n1500001\n",
         "list.csv line 4 (row 3), column 1 (capcode1) repeats capcode 1500001 of line 2 (row 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListRead read;
        // No mapping is passed, so columns are matched only by what their header names say.
        const Status s = read_list_rows(list(c.text), "", table, read);
        ASSERT_FALSE(s.is_ok());
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    }
}

// The stored edits give each row's pager its own capcode and logo text over the job's table;
// an empty cell leaves the table's value.
TEST_F(ListRows, ARowsImageIsTheTableWithItsEdits) {
    ListRead read;
    // The header is spelled Capcode1, the line ends are CRLF, row 1 has doubled quotes, and row
    // 2's prompt.0 cell is empty.
    const Status s = read_list_rows(
        list("Capcode1,prompt.0\r\n1500007,\"Nurse \"\"Jo\"\"\"\r\n1500003,\r\n"), "", table, read);
    ASSERT_TRUE(s.is_ok()) << s.message();
    const std::vector<reg::JobRow>& rows = read.rows;
    ASSERT_EQ(rows.size(), 2u);
    // read.lines runs parallel to read.rows and gives each row's file line.
    EXPECT_EQ(read.lines, (std::vector<int>{2, 3}));
    reg::Job job;
    job.name = "ward-7";
    // The job's table is a byte-for-byte copy of the fixture's, so row_image starts from the same
    // bytes that the comparison below uses.
    job.table_data.assign(table.begin(), table.end());
    const FieldDef& logo = *find_field("prompt.0");
    // The table's own logo text. It is what row 2's empty cell must leave in place.
    const std::string table_logo = pc_to_utf8(decode_field(table, logo));
    struct Want {
        int row;
        std::uint32_t capcode;
        std::string logo;
    } wants[] = {{1, 1500007, "Nurse \"Jo\""}, {2, 1500003, table_logo}};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].row, wants[k].row);
        EXPECT_EQ(rows[k].capcode, wants[k].capcode);
        PagerImage image{};
        ASSERT_TRUE(row_image(job, rows[k], image).is_ok());
        EXPECT_EQ(read_capcode_value(image, 0), wants[k].capcode);
        const std::string shown = pc_to_utf8(decode_field(image, logo));
        // The check is that the text is contained in the decoded field, not equal to it, so
        // whatever else fills the field after the text is not pinned.
        EXPECT_NE(shown.find(wants[k].logo), std::string::npos) << shown;
        // Nothing else of the table moves.
        for (int a = 0; a < static_cast<int>(kImageSize); ++a) {
            // Skips the three bytes of capcode slot 0 and the 24 bytes of the logo field. Every
            // other byte of the image must equal the table's; ASSERT stops at the first difference
            // instead of reporting thousands.
            const bool capcode = a >= capcode_address(0) && a < capcode_address(0) + 3;
            const bool in_logo = a >= logo.address && a < logo.address + 24;
            if (capcode || in_logo) continue;
            ASSERT_EQ(image[a], table[a]) << "byte " << a;
        }
    }
}

// The columns a customer's list has, as customers name them: matched by field name in any case
// and spacing, by the names shops meet, or by an explicit mapping; the rest named and left out.
TEST_F(ListRows, ColumnsAreMatchedAsCustomersNameThem) {
    // used and ignored must match the notes exactly, not as substrings.
    struct Case {
        const char* name;
        std::string text;
        std::string map;
        const char* used;     // the note naming the columns used
        const char* ignored;  // the note naming those left out; "" for none
        std::uint32_t capcode;
        const char* label;
    } cases[] = {
        {"field names in any case and spacing", "Capcode 1,PROMPT.0\n1500001,A\n", "",
         "columns used: Capcode 1 -> capcode1, PROMPT.0 -> prompt.0", "", 1500001, ""},
        {"the names shops meet", "RIC;Ward;Extension;Department\n1500002;Ward 3;1234;ICU\n", "",
         "columns used: RIC -> capcode1, Ward -> label", "columns ignored: Extension, Department",
         1500002, "Ward 3"},
        {"Pager and Name", "pager,name\n1500003,Dr Who\n", "",
         "columns used: pager -> capcode1, name -> label", "", 1500003, "Dr Who"},
        {"a mapping names what the header does not", "Bed,Number\nB12,1500004\n",
         "Bed=label, number = Capcode1", "columns used: Bed -> label, Number -> capcode1", "",
         1500004, "B12"},
        {"a mapping wins over a header's own meaning", "Name,Capcode,Label\nX,1500005,Y\n",
         "Label=prompt.0,name=label",
         "columns used: Name -> label, Capcode -> capcode1, "
         "Label -> prompt.0",
         "", 1500005, "X"},
        {"capcodes as spreadsheets write them", "Capcode\n1500006.0\n", "",
         "columns used: Capcode -> capcode1", "", 1500006, ""},
        {"an empty label cell gives no label", "Capcode,Name\n1500007,\n", "",
         "columns used: Capcode -> capcode1, Name -> label", "", 1500007, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListRead read;
        // c.map is the explicit COLUMN=FIELD mapping, given as a comma-separated text with spaces
        // allowed around the names.
        const Status s = read_list_rows(list(c.text), c.map, table, read);
        ASSERT_TRUE(s.is_ok()) << s.message();
        ASSERT_EQ(read.rows.size(), 1u);
        EXPECT_EQ(read.rows[0].capcode, c.capcode);
        // row_label gives the label column's value for the row, and "" when no column maps to
        // label or its cell is empty.
        EXPECT_EQ(row_label(read.rows[0]), c.label);
        // At least two notes: the first says how the file was read and the second which columns
        // were used. A third note appears only when columns were ignored.
        ASSERT_GE(read.notes.size(), 2u);
        // rfind with position 0 works as a starts-with test. The separator and the encoding that
        // follow are not pinned here.
        EXPECT_EQ(read.notes[0].rfind("read as " + dir + "/list.csv: separator ", 0), 0u)
            << read.notes[0];
        EXPECT_EQ(read.notes[1], c.used);
        // A missing third note is compared as "", which matches the cases where nothing is
        // ignored.
        EXPECT_EQ(read.notes.size() > 2 ? read.notes[2] : std::string(), c.ignored);
        // The label reaches the record only: the pager's image is the table with the fields.
        reg::Job job;
        job.name = "ward-7";
        job.table_data.assign(table.begin(), table.end());
        PagerImage image{};
        ASSERT_TRUE(row_image(job, read.rows[0], image).is_ok());
        // Only the capcode is checked in the image, because a label goes to the record and not
        // into the pager.
        EXPECT_EQ(read_capcode_value(image, 0), c.capcode);
    }
}

// Every mapping is tried against the same list "Capcode,Bed". The last case shows that column
// names in a mapping are matched regardless of case, since Bed and bed count as the same column.
TEST_F(ListRows, AMappingThatCannotBeUsedIsRefused) {
    struct Case {
        const char* map;
        const char* message;
    } cases[] = {
        {"Bed", "the mapping \"Bed\" is not COLUMN=FIELD"},
        {"=label", "the mapping \"=label\" is not COLUMN=FIELD"},
        {"Bed=lable", "the mapping Bed=lable names no field"},
        {"Bed=pll-r", "the mapping Bed=pll-r: pll-r: the window works this out"},
        {"Room=label", "the mapping Room=label names a column the list does not have"},
        {"Bed=label,bed=prompt.0", "names the column of bed=prompt.0 twice"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        ListRead read;
        // The list itself is valid, so each refusal comes from the mapping alone.
        const Status s = read_list_rows(list("Capcode,Bed\n1500001,B1\n"), c.map, table, read);
        ASSERT_FALSE(s.is_ok());
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    }
}

// What a dry run shows: how the list was read and its first rows with what each gives.
TEST_F(ListRows, APreviewShowsTheFirstRowsAsRead) {
    // Seven rows separated by ';'. Each capcode is written as ="015000k", so its leading zero is
    // kept as text.
    std::string text = "Capcode;Name\n";
    for (int k = 0; k < 7; ++k)
        text += "=\"015000" + std::to_string(k) + "\";Bed " + std::to_string(k) + "\n";
    ListRead read;
    const Status s = read_list_rows(list(text), "", table, read);
    ASSERT_TRUE(s.is_ok()) << s.message();
    // Asks for at most two rows.
    const std::vector<std::string> shown = list_preview(read, 2);
    // The preview is the reading notes, then the first two rows as file line, data row and each
    // mapped field, then a line counting the rest: 7 rows with 2 shown leaves "5 more row(s), 7 in
    // all". Capcodes appear as the cell gave them, 0150000 with its leading zero.
    const std::vector<std::string> want = {
        "read as " + dir + "/list.csv: separator ';', encoding UTF-8",
        "columns used: Capcode -> capcode1, Name -> label",
        "line 2 (row 1): capcode1=0150000, label=Bed 0",
        "line 3 (row 2): capcode1=0150001, label=Bed 1",
        "... 5 more row(s), 7 in all",
    };
    EXPECT_EQ(shown, want);
}

}  // namespace
}  // namespace qrv47::station
