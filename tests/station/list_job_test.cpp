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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvTable t;
        const Status s = parse_csv(c.text, t);
        ASSERT_TRUE(s.is_ok()) << s.message();
        EXPECT_EQ(t.header, c.header);
        ASSERT_EQ(t.rows.size(), c.rows.size());
        for (std::size_t k = 0; k < t.rows.size(); ++k) {
            EXPECT_EQ(t.rows[k].cells, c.rows[k]);
            EXPECT_EQ(t.rows[k].line, c.lines[k]);
        }
    }
}

TEST(CsvRows, RefusesBadListsSayingWhere) {
    std::string many = "capcode1\n";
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
        {"too few cells", "a,b\n1,2\n3\n", "line 3: the row has 1 cell(s); the header names 2"},
        {"too many cells", "a,b\n1,2,3\n", "line 2: the row has 3 cell(s)"},
        {"a bare carriage return", "a,b\r1,2\n", "line 1: a carriage return without a line feed"},
        {"not UTF-8", "a\n\xE9t\xE9\n", "line 2: the text is not UTF-8"},
        {"a column without a name", "a,,c\n1,2,3\n", "line 1: column 2 of the header has no name"},
        {"too many rows", many, "more than 100000 rows"},
        {"too large", std::string(kCsvMaxBytes + 1, 'a'), "larger than 10 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvTable t;
        const Status s = parse_csv(c.text, t);
        ASSERT_FALSE(s.is_ok());
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    }
}

class ListRows : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-list-XXXXXX";
        dir = mkdtemp(tmpl);
        table = assemble_default_image(default_tables());
        store_capcode(table, 0, 1500000);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string list(const std::string& text) {
        const std::string path = dir + "/list.csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }

    std::string dir;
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
         "list.csv line 3 (row 2): no capcode1"},
        {"an unknown column", "capcode1,capcod2\n1500001,2\n",
         "list.csv line 1, column 2 (capcod2): no field named capcod2"},
        {"a setting worked out from others", "capcode1,pll-r\n1500001,1\n",
         "column 2 (pll-r): pll-r: the window works this out"},
        {"a column twice", "capcode1,CAPCODE1\n1500001,1500002\n",
         "columns 1 and 2 both name capcode1"},
        {"a capcode out of range", "capcode1\n1500001\n2097152\n",
         "list.csv line 3 (row 2), column 1 (capcode1): Please insert a number between"},
        {"a logo text too long", "capcode1,prompt.0\n1500001,THIS IS FAR TOO LONG A NAME\n",
         "line 2 (row 1), column 2 (prompt.0): "},
        {"a line break in a cell", "capcode1,prompt.0\n1500001,\"DR\nSMITH\"\n",
         "column 2 (prompt.0): a pager's setting holds no line break"},
        {"a repeated capcode", "capcode1\n1500001\n1500002\n1500001\n",
         "list.csv line 4 (row 3) repeats capcode 1500001 of line 2 (row 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<reg::JobRow> rows;
        std::vector<int> lines;
        std::vector<std::string> warnings;
        const Status s = read_list_rows(list(c.text), table, rows, lines, warnings);
        ASSERT_FALSE(s.is_ok());
        EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    }
}

// The stored edits give each row's pager its own capcode and logo text over the job's table;
// an empty cell leaves the table's value.
TEST_F(ListRows, ARowsImageIsTheTableWithItsEdits) {
    std::vector<reg::JobRow> rows;
    std::vector<int> lines;
    std::vector<std::string> warnings;
    const Status s =
        read_list_rows(list("Capcode1,prompt.0\r\n1500007,\"Nurse \"\"Jo\"\"\"\r\n1500003,\r\n"),
                       table, rows, lines, warnings);
    ASSERT_TRUE(s.is_ok()) << s.message();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(lines, (std::vector<int>{2, 3}));
    reg::Job job;
    job.name = "ward-7";
    job.table_data.assign(table.begin(), table.end());
    const FieldDef& logo = *find_field("prompt.0");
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
        EXPECT_NE(shown.find(wants[k].logo), std::string::npos) << shown;
        // Nothing else of the table moves.
        for (int a = 0; a < static_cast<int>(kImageSize); ++a) {
            const bool capcode = a >= capcode_address(0) && a < capcode_address(0) + 3;
            const bool in_logo = a >= logo.address && a < logo.address + 24;
            if (capcode || in_logo) continue;
            ASSERT_EQ(image[a], table[a]) << "byte " << a;
        }
    }
}

}  // namespace
}  // namespace qrv47::station
