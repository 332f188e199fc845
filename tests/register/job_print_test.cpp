// A job's delivery sheet and labels as PDF, read back with poppler's tools: the delivered
// pagers in the list's (or the capcodes') order, the others on the shop's page in words;
// every page renders; many pagers flow over pages that each carry the column header and their
// number; text from the register cannot break the page; the file is saved as every file of
// the program is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "editor/config_text.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "pdf_check.h"
#include "register/register.h"
#include "register_engines.h"
#include "station/delivery_sheet.h"
#include "station/label_sizes.h"
#include "station/local_time.h"
#include "station/pager_labels.h"
#include "station/pdf_canvas.h"
#include "strict_utf8.h"
#include "tablefile/table_file.h"

namespace qrv47::station {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;

const reg::Holder kBench{"5f0c9a55d1c04e0e9f1e1a2b3c4d5e6f", 111, "bench1"};
const SheetContext kContext{"bench1", {}, "2026-05-02 11:00 CEST"};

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

// The delivered pagers' lines of a sheet's text: number, (row,) label, capcodes.  The tests'
// labels hold no space.
std::vector<std::vector<std::string>> sheet_rows(const std::string& text, bool list = false) {
    static const std::regex block(R"(^\s*([0-9]+) +(\S+) +([0-9]{7}(?:, [0-9]{7})*)\s*$)");
    static const std::regex rows(
        R"(^\s*([0-9]+) +([0-9]+|-) +(\S+) +([0-9]{7}(?:, [0-9]{7})*)\s*$)");
    std::vector<std::vector<std::string>> out;
    std::stringstream in(text);
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_match(line, m, list ? rows : block))
            out.emplace_back(m.begin() + 1, m.end());
    return out;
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
    ASSERT_EQ(back.pages.size(), 2u) << back.text;
    // The customer's page: the pagers delivered, each capcode once, in capcode order (the
    // replacement A-6 took 1000003 after A-5 took 1000004); nothing of the others.
    const std::vector<std::vector<std::string>> expected = {
        {"1", "A-1", "1000000"},
        {"2", "A-3", "1000002, 2000000"},
        {"3", "A-6", "1000003"},
    };
    const std::string& customer = back.pages[0];
    EXPECT_EQ(sheet_rows(customer), expected) << customer;
    for (const char* line : {"ward-7", "St. Mary's Hospital", "Page 1 of 2", "Received 3 pager(s)",
                             "Printed 2026-05-02 11:00 CEST at bench1", "Signature"})
        EXPECT_TRUE(has(customer, line)) << line << "\n" << customer;
    for (const char* never : {"A-2", "A-4", "A-5", "failed", "write-error", "replaced"})
        EXPECT_FALSE(has(customer, never)) << never << "\n" << customer;
    // The shop's page: the others, in words, oldest first.
    const std::string& shop = back.pages[1];
    EXPECT_TRUE(has(shop, "Not delivered")) << shop;
    EXPECT_TRUE(has(shop, "Page 2 of 2")) << shop;
    EXPECT_TRUE(std::regex_search(
        shop, std::regex("1000001 +A-2 .*The write failed[^]*"
                         "1000003 +A-4 .*Replaced by another unit: dropped in the lift shaft[^]*"
                         "1000004 +A-5 .*Stopped before the write ended")))
        << shop;
    EXPECT_FALSE(has(back.text, "write-error")) << back.text;

    // Labels: the verified pagers still out there, in the register's order, the label as it
    // is (no caption before it) and the second capcode where there is one.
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
        EXPECT_TRUE(has(printed.pages[i], pages[i].label));
        EXPECT_FALSE(has(printed.pages[i], "Label:"));
        EXPECT_EQ(has(printed.pages[i], "2000000"), pages[i].capcode2);
        EXPECT_TRUE(has(printed.pages[i], "ward-7"));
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
// the rows go on in capcode order without one lost or repeated, whatever order they were
// programmed in.
TEST(DeliverySheet, AThousandPagersFlowOverNumberedPages) {
    QRV47_NEED_PDF_TOOLS();
    Scratch scratch;
    JobProgress progress;
    for (std::uint32_t i = 0; i < 1000; ++i) {
        const std::uint32_t k = (i * 7) % 1000;  // programmed out of order
        progress.pagers.push_back(verified(1200000 + k, "U" + std::to_string(1000 + k)));
    }
    progress.done = 1000;
    int pages = 0;
    const ReadBack back = sheet_of(block_job(1200000, 1000), progress, 0, scratch, pages);
    ASSERT_EQ(static_cast<int>(back.pages.size()), pages);
    // 14 pt a row on A4: some 50 rows a page.
    EXPECT_GE(pages, 18);
    EXPECT_LE(pages, 24);
    std::size_t row = 0;
    for (int p = 0; p < pages; ++p) {
        const std::string& page = back.pages[p];
        SCOPED_TRACE("page " + std::to_string(p + 1));
        EXPECT_TRUE(has(page, "Page " + std::to_string(p + 1) + " of " + std::to_string(pages)));
        const auto rows = sheet_rows(page);
        if (!rows.empty()) EXPECT_TRUE(has(page, "Capcodes")) << page;
        if (p > 0) EXPECT_TRUE(has(page, "Delivery sheet: job ward-7 for St. Mary's Hospital"));
        for (const auto& cells : rows) {
            ASSERT_EQ(cells.size(), 3u);
            EXPECT_EQ(cells[0], std::to_string(row + 1));
            EXPECT_EQ(cells[1], "U" + std::to_string(1000 + row));
            EXPECT_EQ(cells[2], format_capcode(1200000 + static_cast<std::uint32_t>(row)));
            ++row;
        }
    }
    EXPECT_EQ(row, 1000u);
    EXPECT_TRUE(has(back.pages.back(), "Received 1000 pager(s)"));
}

// Around the first page's end the lines to sign move to a page of their own: whatever the
// count, no page is blank, every page says its number of the right total, and the signature
// comes once, last, on the page (not below its foot).
TEST(DeliverySheet, TheSignatureFindsRoomAtEveryPageBreak) {
    QRV47_NEED_PDF_TOOLS();
    Scratch scratch;
    for (std::uint32_t count = 30; count <= 52; ++count) {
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
            const bool signature = has(page, "Signature");
            EXPECT_TRUE(here > 0 || signature) << "page " << p + 1 << " is blank:\n" << page;
            EXPECT_EQ(signature, p == pages - 1) << page;
            rows += here;
        }
        EXPECT_EQ(rows, count);
    }
}

// Jobs of another shape: a list job shows each pager's row, in the list's order (row 17
// before row 16 was how they were programmed); a job with no pager yet says so.
TEST(DeliverySheet, ListJobsInRowOrderAndEmptyJobs) {
    QRV47_NEED_PDF_TOOLS();
    Scratch scratch;
    reg::Job list = block_job(0, 0);
    JobProgress some;
    some.pagers = {verified(3000005, "B-17", 17), verified(3000001, "B-16", 16),
                   verified(3000009, "B-2", 2)};
    some.done = 3;
    some.left = 17;
    int pages = 0;
    ReadBack back = sheet_of(list, some, 20, scratch, pages);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(has(back.text, "3 delivered of the list's 20 row(s)")) << back.text;
    const std::vector<std::vector<std::string>> rows = {{"1", "2", "B-2", "3000009"},
                                                        {"2", "16", "B-16", "3000001"},
                                                        {"3", "17", "B-17", "3000005"}};
    EXPECT_EQ(sheet_rows(back.text, true), rows) << back.text;
    // The labels come as the list runs, one a page on a roll.
    std::string labels;
    int count = 0;
    ASSERT_TRUE(pager_labels_pdf(list, some.pagers, labels, &count).is_ok());
    EXPECT_EQ(count, 3);
    const std::string file = scratch.dir + "/labels.pdf";
    std::ofstream(file, std::ios::binary) << labels;
    const std::vector<std::string> label_pages = read_back(file, scratch.dir).pages;
    ASSERT_EQ(label_pages.size(), 3u);
    const char* in_order[] = {"B-2", "B-16", "B-17"};
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(has(label_pages[k], in_order[k])) << label_pages[k];

    JobProgress none;
    none.left = 10;
    back = sheet_of(block_job(1000, 10), none, 0, scratch, pages);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(has(back.text, "No pager of this job has been delivered yet.")) << back.text;
    EXPECT_TRUE(sheet_rows(back.text).empty());

    std::string pdf;
    const Status s = pager_labels_pdf(block_job(1000, 10), none.pagers, pdf);
    ASSERT_FALSE(s.is_ok());
    EXPECT_TRUE(has(s.message(), "no verified pager")) << s.message();
}

// A capcode programmed twice into delivered pagers (a unit written again) is delivered once,
// as its latest pager; the earlier one is on the shop's page.
TEST(DeliverySheet, EachCapcodeIsDeliveredOnce) {
    QRV47_NEED_PDF_TOOLS();
    Scratch scratch;
    JobProgress progress;
    progress.pagers = {verified(1000, "first"), verified(1001, "other"), verified(1000, "again")};
    progress.done = 3;
    int pages = 0;
    const ReadBack back = sheet_of(block_job(1000, 2), progress, 0, scratch, pages);
    ASSERT_EQ(pages, 2) << back.text;
    const std::vector<std::vector<std::string>> rows = {{"1", "again", "0001000"},
                                                        {"2", "other", "0001001"}};
    EXPECT_EQ(sheet_rows(back.pages[0]), rows) << back.pages[0];
    EXPECT_TRUE(
        std::regex_search(back.pages[1], std::regex("0001000 +first .*Programmed again later")))
        << back.pages[1];
    // One label for the capcode, the pager that has it now.
    std::string labels;
    int count = 0;
    ASSERT_TRUE(pager_labels_pdf(block_job(1000, 2), progress.pagers, labels, &count).is_ok());
    EXPECT_EQ(count, 2);
}

// The header a customer reads: the shop from the station's settings, the job's configuration
// in words from its table, and the register's times in the station's zone.
TEST(DeliverySheet, TheShopHeaderAndTheConfigurationInWords) {
    QRV47_NEED_PDF_TOOLS();
    Scratch scratch;
    PagerImage image = assemble_default_image(default_tables());
    editor::ParsedConfig parsed = editor::parse_config_text(
        "frequency = 1528250\nbaud = 512 bps\nprompt-language = German\n"
        "capcode2 = 2000000\ncapcode2.enable = on\ncapcode2.A.enable = on\n"
        "capcode2.C.enable = on\ncapcode3.enable = off\ncapcode4.enable = off\n"
        "capcode5.enable = off\ncapcode6.enable = off\n");
    ASSERT_FALSE(parsed.problem) << parsed.problem->message;
    const editor::ApplyResult applied = editor::apply_config_to_image(image, parsed.lines);
    ASSERT_TRUE(applied.ok()) << applied.problem->message;
    reg::Job job = block_job(1000, 1);
    job.table_data.assign(image.begin(), image.end());
    JobProgress progress;
    reg::PagerRecord p = verified(1000, "Paediatric-ICU-bay-12");
    p.capcodes[1] = {2000000, true, false};  // the group capcode: in the header, not the line
    progress.pagers = {p};
    progress.done = 1;

    SheetContext context = kContext;
    context.shop = {"Pagerworks Ltd", "12 Mill Lane, Leeds LS1 4AB", "+44 113 496 0000"};
    std::string pdf;
    ASSERT_TRUE(delivery_sheet_pdf(job, progress, 0, context, pdf).is_ok());
    const std::string path = scratch.dir + "/header.pdf";
    ASSERT_TRUE(save_pdf(path, pdf).is_ok());
    const ReadBack back = read_back(path, scratch.dir);
    for (const char* line :
         {"Pagerworks Ltd", "12 Mill Lane, Leeds LS1 4AB", "Phone +44 113 496 0000", "152.8250 MHz",
          "512 bps", "German", "2000000: functions A (", "C ("})
        EXPECT_TRUE(has(back.text, line)) << line << "\n" << back.text;
    EXPECT_EQ(sheet_rows(back.text),
              (std::vector<std::vector<std::string>>{{"1", "Paediatric-ICU-bay-12", "0001000"}}))
        << back.text;
}

TEST(DeliverySheet, RegisterTimesInTheStationsZone) {
    const char* was = std::getenv("TZ");
    const std::string before = was ? was : "";
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
    EXPECT_EQ(local_from_utc("2026-05-01T14:03:07Z"), "2026-05-01 16:03 CEST");
    EXPECT_EQ(local_from_utc("2026-12-01T23:30:00Z"), "2026-12-02 00:30 CET");
    EXPECT_EQ(local_from_utc("yesterday"), "yesterday");
    EXPECT_EQ(local_from_utc("2026-05-01T14:03:07"), "2026-05-01T14:03:07");
    if (was)
        ::setenv("TZ", before.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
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
    EXPECT_TRUE(has(rows[0][1], "WWW\xE2\x80\xA6")) << rows[0][1];  // ends in an ellipsis
    EXPECT_LT(rows[0][1].size(), 120u);
    EXPECT_EQ(rows[0][2], "0001000");
    EXPECT_EQ(rows[1][1],
              "\xEF\xBF\xBD"
              "B\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(rows[1][2], "0001001");

    std::string pdf;
    ASSERT_TRUE(pager_labels_pdf(job, progress.pagers, pdf).is_ok());
    const std::string path = scratch.dir + "/labels.pdf";
    ASSERT_TRUE(save_pdf(path, pdf).is_ok());
    const ReadBack labels = read_back(path, scratch.dir);
    ASSERT_EQ(labels.pages.size(), 2u);
    EXPECT_EQ(labels.text.find('\x1b'), std::string::npos);
    EXPECT_TRUE(has(labels.pages[0], "\xE2\x80\xA6")) << labels.pages[0];
}

// A word pdftotext -bbox-layout placed on a page, in points from the page's top left corner.
struct PlacedWord {
    int page = 0;  // from 1
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string text;
};

std::vector<PlacedWord> placed_words(const std::string& pdf) {
    int status = 0;
    const std::string xml = testing::command_output(
        "pdftotext -bbox-layout " + testing::shell_quoted(pdf) + " - 2>/dev/null", status);
    static const std::regex item(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    std::vector<PlacedWord> out;
    int page = 0;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), item); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        if (!m[1].matched) {
            ++page;
            continue;
        }
        out.push_back(
            {page, std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4]), m[5]});
    }
    return out;
}

// What a scanner reads off page `page`: zbarimg for Code 128, dmtxread for DataMatrix.
std::string scanned(const std::string& pdf, int page, BarcodeKind kind, const std::string& dir) {
    const std::string png = dir + "/scan-" + std::to_string(std::rand());
    int status = 0;
    testing::command_output("pdftoppm -png -r 300 -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " -singlefile " +
                                testing::shell_quoted(pdf) + " " + testing::shell_quoted(png),
                            status);
    if (status != 0) return "pdftoppm failed";
    const std::string read = kind == BarcodeKind::Code128 ? "zbarimg --raw -q " : "dmtxread -n ";
    std::string out = testing::command_output(
        read + testing::shell_quoted(png + ".png") + " 2>/dev/null", status);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool barcode_tools_present() {
    return std::system(
               "command -v zbarimg >/dev/null 2>&1 && command -v dmtxread >/dev/null 2>&1") == 0;
}

// On every size of label stock: each label's barcode reads back as its pager's capcode; every
// word stays inside its label, clear of the edge a label printer loses; a long label wraps
// over lines and gets smaller rather than losing its bay number, and only text no size can
// hold ends in an ellipsis.
TEST(PagerLabels, EverySizeScansBackAndKeepsItsTextInside) {
    QRV47_NEED_PDF_TOOLS();
    if (!barcode_tools_present() && testing::in_ci())
        FAIL() << "zbarimg or dmtxread is missing in CI (zbar-tools, dmtx-utils)";
    if (!barcode_tools_present())
        GTEST_SKIP() << "zbarimg or dmtxread is missing: install zbar-tools and dmtx-utils "
                        "(scripts/setup.sh does) to read the labels' barcodes back";
    Scratch scratch;
    const std::string long_label = "Paediatric Intensive Care Unit bay 12 night shift";
    std::vector<reg::PagerRecord> pagers = {verified(1500017, long_label),
                                            verified(1500018, "Ward 3"),
                                            verified(1500019, std::string(400, 'W'))};
    pagers[1].capcodes[1] = {2000000, true, false};
    reg::Job job = block_job(1500017, 3);
    const double edge = 2.5 * kPointsPerMm - 0.5;  // what a printer loses, less rounding
    // The named stock, and the smallest size a shop may name itself.
    std::vector<const LabelSize*> sizes;
    for (const LabelSize& named : label_sizes()) sizes.push_back(&named);
    for (const char* custom : {"60x29"}) sizes.push_back(find_label_size(custom));
    for (const LabelSize* each : sizes) {
        ASSERT_NE(each, nullptr);
        const LabelSize& size = *each;
        SCOPED_TRACE(size.name);
        std::string pdf;
        int count = 0;
        ASSERT_TRUE(pager_labels_pdf(job, pagers, pdf, &count, &size).is_ok());
        EXPECT_EQ(count, 3);
        const std::string path = scratch.dir + "/labels-" + size.name + ".pdf";
        ASSERT_TRUE(save_pdf(path, pdf).is_ok());
        const bool sheet = size.columns > 0;
        EXPECT_EQ(testing::pdf_pages(path), sheet ? 1 : 3);

        // Each label's box on its page: a roll's page is the label, a sheet's labels go
        // row by row.
        const double w = size.width_mm * kPointsPerMm, h = size.height_mm * kPointsPerMm;
        const auto box_of = [&](const PlacedWord& word) {
            const int column = sheet ? static_cast<int>(word.x0 / w) : 0;
            const int row = sheet ? static_cast<int>(word.y0 / h) : 0;
            return std::make_pair(column * w, row * h);
        };
        const std::vector<PlacedWord> words = placed_words(path);
        ASSERT_FALSE(words.empty());
        std::map<std::string, PlacedWord> first;
        for (const PlacedWord& word : words) {
            const auto [x, y] = box_of(word);
            EXPECT_GE(word.x0, x + edge) << word.text;
            EXPECT_GE(word.y0, y + edge) << word.text;
            EXPECT_LE(word.x1, x + w - edge) << word.text;
            EXPECT_LE(word.y1, y + h - edge) << word.text;
            first.emplace(word.text, word);
        }
        // The long label whole, over more than one line, and smaller than a short one's.
        std::string shown;
        for (const PlacedWord& word : words) shown += word.text + " ";
        EXPECT_NE(shown.find(long_label), std::string::npos) << shown;
        EXPECT_GT(first.at("shift").y0, first.at("Paediatric").y0) << "wrapped";
        EXPECT_LT(first.at("Paediatric").y1 - first.at("Paediatric").y0,
                  first.at("Ward").y1 - first.at("Ward").y0)
            << "made smaller";
        EXPECT_NE(shown.find("\xE2\x80\xA6"), std::string::npos) << "400 W end in an ellipsis";
        EXPECT_NE(shown.find("2000000"), std::string::npos) << "capcode 2";
        EXPECT_EQ(shown.find("Label:"), std::string::npos);

        if (sheet) {
            // The three labels of the sheet's first row: zbarimg reads every symbol it finds.
            std::stringstream read(scanned(path, 1, size.barcode, scratch.dir));
            std::vector<std::string> codes;
            for (std::string line; std::getline(read, line);) codes.push_back(line);
            std::sort(codes.begin(), codes.end());
            EXPECT_EQ(codes, (std::vector<std::string>{"1500017", "1500018", "1500019"}));
            continue;
        }
        for (int page = 1; page <= 3; ++page)
            EXPECT_EQ(scanned(path, page, size.barcode, scratch.dir),
                      format_capcode(pagers[page - 1].capcodes[0].value))
                << "page " << page;
    }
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
