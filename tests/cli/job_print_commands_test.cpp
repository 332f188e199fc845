// job sheet and job labels from the shell: a practice job's pagers come out in the PDF, the
// file is replaced only on --yes, and a table, a FIFO or a missing job is refused with nothing
// written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "cli_process.h"
#include "cups_server.h"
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

// The two pagers of the practice batch: capcodes 1234567 and 1234568 of the table, on a sheet
// headed by the shop the station's settings name, and on labels of the size they name.
TEST_F(JobPrintCommandsTest, SheetAndLabelsOfAPracticeJob) {
    for (const char* c :
         {"config set shop-name 'Pagerworks Ltd'", "config set shop-address '12 Mill Lane, Leeds'",
          "config set shop-phone '0113 496 0000'", "config set station 'bench 2'",
          "config set label-size 29x90"}) {
        const Outcome o = run(c);
        ASSERT_EQ(o.status, 0) << c << "\n" << o.all();
    }
    const std::string sheet = path("sheet.pdf"), labels = path("labels.pdf");
    Outcome o = run("job sheet ward-7 --pdf " + sheet + named);
    ASSERT_EQ(o.status, 0) << o.all();
    EXPECT_NE(o.all().find("Delivery sheet of job ward-7 saved to " + sheet), std::string::npos);
    const std::string text = qrv47::testing::pdf_text(sheet);
    for (const char* line :
         {"St Mary", "1234567", "1234568", "Received 2 pager(s)", "Page 1 of 1", "Pagerworks Ltd",
          "12 Mill Lane, Leeds", "Phone 0113 496 0000", "at bench 2"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(qrv47::testing::pdf_pages(sheet), 1);

    o = run("job labels ward-7 --pdf " + labels + named);
    ASSERT_EQ(o.status, 0) << o.all();
    EXPECT_NE(o.all().find("2 label(s) of job ward-7 saved to " + labels), std::string::npos);
    EXPECT_EQ(qrv47::testing::pdf_pages(labels), 2);
    EXPECT_EQ(qrv47::testing::pdf_render(labels, path("png")), 2);
    int status = 0;
    const std::string info =
        qrv47::testing::command_output("pdfinfo " + qrv47::testing::shell_quoted(labels), status);
    EXPECT_NE(info.find("255.1"), std::string::npos) << "90 mm wide: " << info;

    // A size the station cannot print on is refused when it is set.
    o = run("config set label-size 5x500");
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.all().find("label-size must be one of 62x29, 62x100, 29x90, a4-3x8"),
              std::string::npos)
        << o.all();
}

// What a scanner read from a label comes back as the pager's record; a code nobody holds, or
// a scan mixed with a search's filters, is said.
TEST_F(JobPrintCommandsTest, ALabelsScannedCapcodeFindsItsPager) {
    Outcome o = run("register --find 1234568" + named);
    ASSERT_EQ(o.status, 0) << o.all();
    EXPECT_NE(o.out.find("1234568"), std::string::npos) << o.out;
    EXPECT_EQ(o.out.find("1234567"), std::string::npos) << o.out;
    o = run("register --find 7654321" + named);
    EXPECT_EQ(o.status, 1) << o.all();
    EXPECT_NE(o.all().find("No pager in the register has the capcode or label \"7654321\""),
              std::string::npos)
        << o.all();
    o = run("register --find 1234568 --station bench1" + named);
    EXPECT_EQ(o.status, 2) << o.all();
    EXPECT_NE(o.all().find("--find looks up a scanned code alone"), std::string::npos) << o.all();
}

// Printed straight to a CUPS queue: the default one, or one named; what the queue received is
// the sheet and the labels, page for page.  A printer CUPS does not know is said.
TEST_F(JobPrintCommandsTest, PapersGoToTheCupsPrinter) {
    QRV47_NEED_CUPS();
    const std::string socket = qrv47::testing::cups_test_folder() + "/cups.sock";
    ::setenv("CUPS_SERVER", socket.c_str(), 1);
    struct Restore {
        ~Restore() { ::unsetenv("CUPS_SERVER"); }
    } restore;
    const struct {
        std::string command;
        const char* said;
        const char* text;  // on the printed pages
        int pages;
    } prints[] = {
        {"job sheet ward-7 --print", "Delivery sheet of job ward-7 sent to printer qrv47-test",
         "Received 2 pager(s)", 1},
        {"job labels ward-7 --print qrv47-test",
         "2 label(s) of job ward-7 sent to printer qrv47-test", "1234568", 2},
    };
    for (const auto& p : prints) {
        SCOPED_TRACE(p.command);
        const Outcome o = run(p.command + named);
        ASSERT_EQ(o.status, 0) << o.all();
        EXPECT_NE(o.all().find(p.said), std::string::npos) << o.all();
        const std::string said = o.all();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(said, m, std::regex(R"(\(print job ([0-9]+)\))"))) << said;
        const std::string kept = qrv47::testing::cups_kept_document(std::stoi(m[1]));
        ASSERT_FALSE(kept.empty()) << "the queue kept no document for job " << m[1];
        EXPECT_EQ(qrv47::testing::pdf_pages(kept), p.pages);
        EXPECT_NE(qrv47::testing::pdf_text(kept).find(p.text), std::string::npos);
    }
    const int kept = qrv47::testing::cups_kept_jobs();
    const Outcome o = run("job sheet ward-7 --print nowhere" + named);
    EXPECT_EQ(o.status, 1) << o.all();
    EXPECT_NE(o.all().find("CUPS has no printer named nowhere"), std::string::npos) << o.all();
    EXPECT_EQ(qrv47::testing::cups_kept_jobs(), kept);
}

// Without a print system to reach, printing says so and fails; nothing is saved anywhere.
TEST_F(JobPrintCommandsTest, NoPrintSystemIsSaid) {
    const std::string nowhere = path("no-cups.sock");
    ::setenv("CUPS_SERVER", nowhere.c_str(), 1);
    const Outcome o = run("job sheet ward-7 --print" + named);
    ::unsetenv("CUPS_SERVER");
    EXPECT_EQ(o.status, 1) << o.all();
    EXPECT_NE(o.all().find("the print system (CUPS at " + nowhere + ") cannot be reached"),
              std::string::npos)
        << o.all();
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
        {"job sheet ward-7", 2, "job sheet needs --pdf FILE or --print [PRINTER]"},
        {"job sheet ward-7 --print --pdf " + fresh, 2, "needs --pdf FILE or --print"},
        {"job show ward-7 --pdf " + fresh, 2, "--pdf and --print apply to job sheet and job"},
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
