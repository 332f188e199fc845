// job sheet and job labels from the shell: a practice job's pagers come out in the PDF, the
// file is replaced only on --yes, and a table, a FIFO or a missing job is refused with nothing
// written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli_process.h"
#include "pdf_check.h"

namespace qrv47::cli::testing {
namespace {

class JobPrintCommandsTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        QRV47_NEED_PDF_TOOLS();
        const std::string table = new_table("t.tbl");
        named = " --register " + path("practice.sqlite");
        for (const std::string& c :
             {"job new ward-7 --table " + table + " --block 3 --customer 'St Mary'",
              std::string("batch --job ward-7 --count 2 --link usb --simulate"),
              "job new empty --table " + table + " --block 2"}) {
            const Outcome o = run(c + named);
            ASSERT_EQ(o.status, 0) << c << "\n" << o.all();
        }
    }
    std::string named;
};

// The two pagers of the practice batch: capcodes 1234567 and 1234568 of the table.
TEST_F(JobPrintCommandsTest, SheetAndLabelsOfAPracticeJob) {
    const std::string sheet = path("sheet.pdf"), labels = path("labels.pdf");
    Outcome o = run("job sheet ward-7 --pdf " + sheet + named);
    ASSERT_EQ(o.status, 0) << o.all();
    EXPECT_NE(o.all().find("Delivery sheet of job ward-7 saved to " + sheet), std::string::npos);
    const std::string text = qrv47::testing::pdf_text(sheet);
    for (const char* line : {"St Mary", "1234567", "1234568", "verified", "Page 1 of 1"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(qrv47::testing::pdf_pages(sheet), 1);

    o = run("job labels ward-7 --pdf " + labels + named);
    ASSERT_EQ(o.status, 0) << o.all();
    EXPECT_NE(o.all().find("2 label(s) of job ward-7 saved to " + labels), std::string::npos);
    EXPECT_EQ(qrv47::testing::pdf_pages(labels), 2);
    EXPECT_EQ(qrv47::testing::pdf_render(labels, path("png")), 2);
}

TEST_F(JobPrintCommandsTest, RefusalsLeaveEveryFileAsItWas) {
    const std::string table = new_table("other.tbl"), old = path("old.pdf"), fifo = path("pipe"),
                      fresh = path("fresh.pdf");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // An older sheet is a PDF; a note by its name is not, and is never written over.
    std::ofstream(old) << "%PDF-1.5 an older sheet";
    const std::string note = path("note.pdf");
    std::ofstream(note) << "an older sheet";
    const std::string table_bytes = slurp(table);
    const struct {
        std::string command;
        int status;
        std::string said;
    } cases[] = {
        {"job sheet ward-7", 2, "job sheet needs --pdf FILE"},
        {"job show ward-7 --pdf " + fresh, 2, "--pdf applies to job sheet and job labels only"},
        {"job sheet ward-7 --pdf " + old, 1,
         old + " exists and was not replaced (--yes replaces it)"},
        {"job sheet ward-7 --yes --pdf " + table, 1, table + " is a table file, not a PDF file"},
        {"job labels ward-7 --yes --pdf " + fifo, 1, fifo + " is a FIFO, not a PDF file"},
        {"job labels ward-7 --yes --pdf " + note, 1,
         note + " is a file of another kind, not a PDF file"},
        {"job sheet nothing --pdf " + fresh, 1, "No job named nothing is in the register"},
        {"job labels empty --pdf " + fresh, 1, "job empty has no verified pager"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const Outcome o = run(c.command + named);
        EXPECT_EQ(o.status, c.status) << o.all();
        EXPECT_NE(o.all().find(c.said), std::string::npos) << o.all();
    }
    EXPECT_EQ(slurp(table), table_bytes);
    EXPECT_EQ(slurp(old), "%PDF-1.5 an older sheet");
    EXPECT_EQ(slurp(note), "an older sheet");
    struct stat st {};
    EXPECT_NE(::stat(fresh.c_str(), &st), 0);

    const Outcome o = run("job sheet ward-7 --yes --pdf " + old + named);
    ASSERT_EQ(o.status, 0) << o.all();
    EXPECT_EQ(slurp(old).rfind("%PDF-", 0), 0u);
}

}  // namespace
}  // namespace qrv47::cli::testing
