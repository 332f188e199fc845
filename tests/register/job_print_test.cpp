// A job's delivery sheet and labels as PDF, read back with poppler's tools: the rows are the
// register's, in its order, with its figures; every page renders; many pagers flow over pages
// that each carry the column header and their number; text from the register cannot break the
// page; the file is saved as every file of the program is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "image/capcode.h"
#include "pdf_check.h"
#include "register/register.h"
#include "register_engines.h"
#include "station/delivery_sheet.h"
#include "station/pager_labels.h"
#include "station/pdf_canvas.h"
#include "strict_utf8.h"
#include "tablefile/table_file.h"

namespace qrv47::station {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;

const reg::Holder kBench{"5f0c9a55d1c04e0e9f1e1a2b3c4d5e6f", 111, "bench1"};
const SheetContext kContext{"bench1", "", "2026-05-02T09:00:00Z"};

struct Scratch {
    Scratch() {
        char tmpl[] = "/tmp/qrv47-print-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~Scratch() { std::filesystem::remove_all(dir); }
    std::string dir;
};

std::vector<std::string> pages_of(const std::string& text) {
    std::vector<std::string> pages;
    std::stringstream in(text);
    for (std::string page; std::getline(in, page, '\f');) pages.push_back(page);
    if (!pages.empty() && pages.back().find_first_not_of(" \n") == std::string::npos)
        pages.pop_back();  // what follows the last form feed
    return pages;
}

// The pager lines of a sheet's text: lines that start with the pager's number, split into
// `fixed` words (the columns up to the outcome; the tests' labels hold no space) and the note,
// which may hold spaces.
std::vector<std::vector<std::string>> sheet_rows(const std::string& text, std::size_t fixed = 6) {
    static const std::regex row(R"(^\s*[0-9]+ +[0-9-])");
    std::vector<std::vector<std::string>> rows;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!std::regex_search(line, row)) continue;
        std::stringstream words(line);
        std::vector<std::string> cells;
        for (std::string w; words >> w;) {
            if (cells.size() < fixed + 1)
                cells.push_back(w);
            else
                cells.back() += " " + w;
        }
        rows.push_back(cells);
    }
    return rows;
}

bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// What poppler makes of a PDF: its text, and that every page renders.
struct ReadBack {
    std::string text;
    std::vector<std::string> pages;
};

ReadBack read_back(const std::string& pdf, const std::string& scratch) {
    ReadBack r;
    r.text = testing::pdf_text(pdf);
    r.pages = pages_of(r.text);
    EXPECT_EQ(testing::pdf_pages(pdf), static_cast<int>(r.pages.size()));
    EXPECT_EQ(testing::pdf_render(pdf, scratch + "/png-" + std::to_string(std::rand())),
              static_cast<int>(r.pages.size()));
    return r;
}

template <typename Engine>
class JobPrint : public ::testing::Test {
protected:
    void SetUp() override {
        QRV47_NEED_PDF_TOOLS();
        std::string why;
        const std::string location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        Status error;
        reg = reg::Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
    }

    // One pager of the job: a capcode of its block unless `capcode` names the one it takes
    // over (a replacement).
    reg::PagerRecord program(const reg::Job& j, const char* outcome, const std::string& label,
                             const std::string& time, std::uint32_t capcode2 = 0,
                             std::uint32_t capcode = 0, const std::string& detail = "ok") {
        std::vector<std::uint32_t> accepted;
        if (capcode) {
            accepted = {capcode};
        } else {
            std::optional<std::uint32_t> c;
            EXPECT_TRUE(reg->job_take(j.id, kBench, c).is_ok());
            capcode = c.value_or(0);
            EXPECT_TRUE(reg->begin_writing({capcode}, kBench).is_ok());
        }
        reg::PagerRecord p;
        p.time = time;
        p.station = kBench.host;
        p.image_sha256 = std::string(64, 'a');
        p.capcodes[0] = {capcode, true, true};
        if (capcode2) p.capcodes[1] = {capcode2, true, false};
        p.outcome = outcome;
        p.detail = detail;
        p.job = j.id;
        p.label = label;
        const Status s = reg->record(p, kBench, accepted);
        EXPECT_TRUE(s.is_ok()) << s.message();
        return p;
    }

    Engine engine;
    std::unique_ptr<reg::Register> reg;
    Scratch scratch;
};

using Engines = ::testing::Types<SqliteEngine, PostgresEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(JobPrint, Engines, EngineNames);

// A job with each kind of pager: verified, failed, replaced and its replacement, interrupted.
TYPED_TEST(JobPrint, TheSheetAndLabelsHoldTheRegistersPagers) {
    reg::Job j;
    j.name = "ward-7";
    j.customer = "St. Mary's Hospital";
    j.table_file = "/srv/ward.tbl";
    j.table_data = std::string(1024, '\0');
    j.block_first = 1000000;
    j.block_count = 6;
    j.created = "2026-05-01T08:00:00Z";
    std::uint32_t from = 0;
    ASSERT_TRUE(this->reg->group_add({2000000, 2000000}).is_ok());
    ASSERT_TRUE(this->reg->job_new(j, from).is_ok());
    this->program(j, reg::kVerified, "A-1", "2026-05-01T14:01:00Z");
    this->program(j, reg::kFailed, "A-2", "2026-05-01T14:02:00Z", 0, 0, "write-error");
    this->program(j, reg::kVerified, "A-3", "2026-05-01T14:03:00Z", 2000000);
    const reg::PagerRecord lost = this->program(j, reg::kVerified, "A-4", "2026-05-01T14:04:00Z");
    this->program(j, reg::kInterrupted, "A-5", "2026-05-01T14:05:00Z", 0, 0, "cancelled");
    const reg::PagerRecord spare =
        this->program(j, reg::kVerified, "A-6", "2026-05-01T14:06:00Z", 0, lost.capcodes[0].value);
    ASSERT_TRUE(this->reg->mark_replaced(lost.id, spare.id, "dropped in the lift shaft").is_ok());

    const std::string sheet = this->scratch.dir + "/sheet.pdf";
    const Status s = write_delivery_sheet(*this->reg, j, sheet, kContext);
    ASSERT_TRUE(s.is_ok()) << s.message();
    const ReadBack back = read_back(sheet, this->scratch.dir);
    ASSERT_EQ(back.pages.size(), 1u) << back.text;
    const std::vector<std::vector<std::string>> expected = {
        {"1", "1000000", "-", "A-1", "2026-05-01T14:01:00Z", "verified"},
        {"2", "1000001", "-", "A-2", "2026-05-01T14:02:00Z", "failed", "write-error"},
        {"3", "1000002", "2000000", "A-3", "2026-05-01T14:03:00Z", "verified"},
        {"4", "1000003", "-", "A-4", "2026-05-01T14:04:00Z", "replaced",
         "dropped in the lift shaft"},
        {"5", "1000004", "-", "A-5", "2026-05-01T14:05:00Z", "interrupted", "cancelled"},
        {"6", "1000003", "-", "A-6", "2026-05-01T14:06:00Z", "verified", "replacement"},
    };
    EXPECT_EQ(sheet_rows(back.text), expected) << back.text;
    for (const char* line : {"ward-7", "St. Mary's Hospital", "/srv/ward.tbl",
                             "2026-05-01T08:00:00Z", "1000000 to 1000005 (a block of 6)", "bench1",
                             "Capcode 1", "Page 1 of 1", "2026-05-02T09:00:00Z"})
        EXPECT_TRUE(has(back.text, line)) << line << "\n" << back.text;
    // The summary's figures, as job show gives them.
    EXPECT_TRUE(std::regex_search(back.text, std::regex(R"(Verified +4 \(1 replaced since\))")))
        << back.text;
    EXPECT_TRUE(std::regex_search(back.text, std::regex(R"(Failed or interrupted +2\b)")));
    EXPECT_TRUE(std::regex_search(back.text, std::regex(R"(Left +1 of the block's 6 capcode)")));

    // Labels: the verified pagers still out there, in the register's order.
    const std::string labels = this->scratch.dir + "/labels.pdf";
    int count = 0;
    ASSERT_TRUE(write_pager_labels(*this->reg, j, labels, &count).is_ok());
    EXPECT_EQ(count, 3);
    const ReadBack printed = read_back(labels, this->scratch.dir);
    ASSERT_EQ(printed.pages.size(), 3u) << printed.text;
    const struct {
        const char* capcode;
        const char* label;
        bool capcode2;
    } pages[] = {{"1000000", "A-1", false}, {"1000002", "A-3", true}, {"1000003", "A-6", false}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(printed.pages[i]);
        EXPECT_TRUE(has(printed.pages[i], pages[i].capcode));
        EXPECT_TRUE(has(printed.pages[i], std::string("Label: ") + pages[i].label));
        EXPECT_EQ(has(printed.pages[i], "Capcode 2: 2000000"), pages[i].capcode2);
        EXPECT_TRUE(has(printed.pages[i], "Job ward-7"));
    }
    // Each page is the label's size: 62 x 29 mm.
    int status = 0;
    const std::string info =
        testing::command_output("pdfinfo " + testing::shell_quoted(labels), status);
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Page size: +175\.7\d* x 82\.2\d* pts)")))
        << info;
}

reg::PagerRecord verified(std::uint32_t capcode, const std::string& label, int row = 0) {
    reg::PagerRecord p;
    p.time = "2026-05-01T14:03:07Z";
    p.capcodes[0] = {capcode, true, true};
    p.outcome = reg::kVerified;
    p.label = label;
    p.job_row = row;
    return p;
}

reg::Job block_job(std::uint32_t first, std::uint32_t count) {
    reg::Job j;
    j.name = "ward-7";
    j.customer = "St. Mary's Hospital";
    j.block_first = first;
    j.block_count = count;
    j.created = "2026-05-01T08:00:00Z";
    return j;
}

// Saves the sheet of `pagers` and reads it back.
ReadBack sheet_of(const reg::Job& job, const JobProgress& progress, long long list_rows,
                  const Scratch& scratch, int& pages) {
    std::string pdf;
    const Status s = delivery_sheet_pdf(job, progress, list_rows, kContext, pdf, &pages);
    EXPECT_TRUE(s.is_ok()) << s.message();
    const std::string path = scratch.dir + "/sheet-" + std::to_string(std::rand()) + ".pdf";
    EXPECT_TRUE(save_pdf(path, pdf).is_ok());
    return read_back(path, scratch.dir);
}

// A thousand pagers: every page has its number of all, the column header over its rows, and
// the rows go on in the register's order without one lost or repeated.
TEST(DeliverySheet, AThousandPagersFlowOverNumberedPages) {
    QRV47_NEED_PDF_TOOLS();
    Scratch scratch;
    JobProgress progress;
    for (std::uint32_t i = 0; i < 1000; ++i)
        progress.pagers.push_back(verified(1200000 + i, "U" + std::to_string(1000 + i)));
    progress.done = 1000;
    int pages = 0;
    const ReadBack back = sheet_of(block_job(1200000, 1000), progress, 0, scratch, pages);
    ASSERT_EQ(static_cast<int>(back.pages.size()), pages);
    // 13 pt a row on A4: some 55 rows a page.
    EXPECT_GE(pages, 17);
    EXPECT_LE(pages, 22);
    std::size_t row = 0;
    for (int p = 0; p < pages; ++p) {
        const std::string& page = back.pages[p];
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_TRUE(has(page, "Page " + std::to_string(p + 1) + " of " + std::to_string(pages)));
        const auto rows = sheet_rows(page);
        if (!rows.empty()) EXPECT_TRUE(has(page, "Capcode 1")) << page;
        if (p > 0) EXPECT_TRUE(has(page, "Delivery sheet: job ward-7 for St. Mary's Hospital"));
        for (const auto& cells : rows) {
            ASSERT_GE(cells.size(), 6u);
            EXPECT_EQ(cells[0], std::to_string(row + 1));
            EXPECT_EQ(cells[1], format_capcode(1200000 + static_cast<std::uint32_t>(row)));
            EXPECT_EQ(cells[3], "U" + std::to_string(1000 + row));
            ++row;
        }
    }
    EXPECT_EQ(row, 1000u);
    EXPECT_TRUE(has(back.pages.back(), "Summary"));
    EXPECT_TRUE(std::regex_search(back.pages.back(), std::regex(R"(Verified +1000\b)")));
}

// Around the first page's end the summary moves to a page of its own: whatever the count, no
// page is blank, every page says its number of the right total, and the summary comes once,
// last, on the page (not below its foot).
TEST(DeliverySheet, TheSummaryFindsRoomAtEveryPageBreak) {
    QRV47_NEED_PDF_TOOLS();
    Scratch scratch;
    for (std::uint32_t count = 36; count <= 52; ++count) {
        SCOPED_TRACE(std::to_string(count) + " pagers");
        JobProgress progress;
        for (std::uint32_t i = 0; i < count; ++i)
            progress.pagers.push_back(verified(1000 + i, "L" + std::to_string(i)));
        progress.done = count;
        int pages = 0;
        const ReadBack back = sheet_of(block_job(1000, count), progress, 0, scratch, pages);
        ASSERT_EQ(static_cast<int>(back.pages.size()), pages);
        std::size_t rows = 0;
        for (int p = 0; p < pages; ++p) {
            const std::string& page = back.pages[p];
            EXPECT_TRUE(
                has(page, "Page " + std::to_string(p + 1) + " of " + std::to_string(pages)));
            const std::size_t here = sheet_rows(page).size();
            const bool summary = has(page, "Summary");
            EXPECT_TRUE(here > 0 || summary) << "page " << p + 1 << " is blank:\n" << page;
            EXPECT_EQ(summary, p == pages - 1) << page;
            rows += here;
        }
        EXPECT_EQ(rows, count);
        EXPECT_TRUE(has(back.pages.back(), "Received by")) << back.pages.back();
    }
}

// Jobs of another shape: a list job shows each pager's row; a job with no pager yet says so.
TEST(DeliverySheet, ListJobsAndEmptyJobs) {
    QRV47_NEED_PDF_TOOLS();
    Scratch scratch;
    reg::Job list = block_job(0, 0);
    JobProgress some;
    some.pagers = {verified(3000005, "B-2", 2), verified(3000001, "B-1", 1)};
    some.done = 2;
    some.left = 1;
    int pages = 0;
    ReadBack back = sheet_of(list, some, 3, scratch, pages);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(has(back.text, "a list of 3 row(s)")) << back.text;
    EXPECT_TRUE(std::regex_search(back.text, std::regex(R"(Left +1 of the list's 3 row)")));
    const std::vector<std::vector<std::string>> rows = {
        {"1", "2", "3000005", "-", "B-2", "2026-05-01T14:03:07Z", "verified"},
        {"2", "1", "3000001", "-", "B-1", "2026-05-01T14:03:07Z", "verified"}};
    EXPECT_EQ(sheet_rows(back.text, 7), rows) << back.text;

    JobProgress none;
    none.left = 10;
    back = sheet_of(block_job(1000, 10), none, 0, scratch, pages);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(has(back.text, "No pager of this job is in the register yet.")) << back.text;
    EXPECT_TRUE(std::regex_search(back.text, std::regex(R"(Left +10 of the block's 10 capcode)")));
    EXPECT_TRUE(sheet_rows(back.text).empty());

    std::string pdf;
    const Status s = pager_labels_pdf(block_job(1000, 10), none.pagers, pdf);
    ASSERT_FALSE(s.is_ok());
    EXPECT_TRUE(has(s.message(), "no verified pager")) << s.message();
}

// Text from the register (another station, another program) may hold anything: controls and
// bad bytes show as U+FFFD, and a long label ends in an ellipsis inside its column, leaving the
// columns beside it as they are.
TEST(DeliverySheet, RegisterTextCannotBreakThePage) {
    QRV47_NEED_PDF_TOOLS();
    Scratch scratch;
    reg::Job job = block_job(1000, 2);
    job.customer = "Ward\x1b[2J 7 \xff\xfe end";
    JobProgress progress;
    progress.pagers = {verified(1000, std::string(300, 'W')), verified(1001,
                                                                       "\xe2\x80\xae"
                                                                       "B\r\n")};
    progress.done = 2;
    int pages = 0;
    const ReadBack back = sheet_of(job, progress, 0, scratch, pages);
    EXPECT_TRUE(testing::strictly_utf8(back.text));
    EXPECT_EQ(back.text.find('\x1b'), std::string::npos);
    EXPECT_TRUE(has(back.text, "Ward\xEF\xBF\xBD[2J 7 \xEF\xBF\xBD\xEF\xBF\xBD end")) << back.text;
    const auto rows = sheet_rows(back.text);
    ASSERT_EQ(rows.size(), 2u) << back.text;
    EXPECT_TRUE(has(rows[0][3], "WWW\xE2\x80\xA6")) << rows[0][3];  // ends in an ellipsis
    EXPECT_LT(rows[0][3].size(), 60u);
    EXPECT_EQ(rows[0][4], "2026-05-01T14:03:07Z");
    EXPECT_EQ(rows[1][3],
              "\xEF\xBF\xBD"
              "B\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(rows[1][4], "2026-05-01T14:03:07Z");

    std::string pdf;
    ASSERT_TRUE(pager_labels_pdf(job, progress.pagers, pdf).is_ok());
    const std::string path = scratch.dir + "/labels.pdf";
    ASSERT_TRUE(save_pdf(path, pdf).is_ok());
    const ReadBack labels = read_back(path, scratch.dir);
    ASSERT_EQ(labels.pages.size(), 2u);
    EXPECT_EQ(labels.text.find('\x1b'), std::string::npos);
    EXPECT_TRUE(has(labels.pages[0], "\xE2\x80\xA6")) << labels.pages[0];
}

// The PDF goes only where a PDF may be: a table, a FIFO, a folder, a note are refused and
// left as they were; an earlier PDF is replaced whole.
TEST(DeliverySheet, SavesOnlyOverOrdinaryFiles) {
    Scratch scratch;
    const std::string table = scratch.dir + "/ward.tbl", fifo = scratch.dir + "/fifo",
                      folder = scratch.dir + "/folder", old = scratch.dir + "/old.pdf",
                      note = scratch.dir + "/note.pdf";
    std::string table_bytes(1024, '\x11');
    table_bytes.replace(kTableModelOffset, 5, "QRV47");
    std::ofstream(table, std::ios::binary) << table_bytes;
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    // An older sheet is replaced; a note that is no PDF never is.
    std::ofstream(old) << "%PDF-1.5 an older sheet, longer than nothing";
    std::ofstream(note) << "an older sheet, longer than nothing";

    Status error;
    auto reg = reg::Register::open(scratch.dir + "/register.sqlite", error);
    ASSERT_TRUE(reg) << error.message();
    reg::Job job = block_job(5000, 2);
    job.table_data = std::string(1024, '\0');
    std::uint32_t from = 0;
    ASSERT_TRUE(reg->job_new(job, from).is_ok());

    const struct {
        const std::string& path;
        const char* refusal;
    } refused[] = {{table, "is a table file"},
                   {fifo, "is a FIFO"},
                   {folder, "is a folder"},
                   {note, "is a file of another kind, not a PDF file"}};
    for (const auto& r : refused) {
        SCOPED_TRACE(r.path);
        const Status s = write_delivery_sheet(*reg, job, r.path, kContext);
        ASSERT_FALSE(s.is_ok());
        EXPECT_TRUE(has(s.message(), r.refusal)) << s.message();
    }
    std::ifstream in(table, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), table_bytes);

    ASSERT_TRUE(write_delivery_sheet(*reg, job, old, kContext).is_ok());
    std::ifstream saved(old, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(saved), {});
    EXPECT_EQ(bytes.rfind("%PDF-", 0), 0u);
    EXPECT_TRUE(has(bytes.substr(bytes.size() - 8), "%%EOF"));
}

}  // namespace
}  // namespace qrv47::station
