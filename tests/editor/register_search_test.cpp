// The register search of Pager > Register… without widgets, on a SQLite register: each
// filter and the date range, refusals that name their field instead of finding nothing, the
// cap on what is kept, and a record's fields.
#include "editor/register_search.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>

namespace qrv47::editor {
namespace {

class RegisterSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-search-XXXXXX";
        folder = mkdtemp(tmpl);
        Status error;
        reg = reg::Register::open(folder + "/register.sqlite", error);
        ASSERT_TRUE(reg) << error.message();
        reg::Job job;
        job.name = "ward-7";
        job.table_data.assign(1024, '\0');
        job.block_first = 1500000;
        job.block_count = 5;
        std::uint32_t skipped = 0;
        ASSERT_TRUE(reg->job_new(job, skipped));
        job_id = job.id;
        add(1000001, "2026-05-01T10:00:00Z", "bench1", 0, "", reg::kVerified);
        add(1000002, "2026-05-02T23:59:59Z", "bench2", 0, "", reg::kFailed);
        add(1000003, "2026-05-03T00:00:00Z", "bench2", job_id, "SN-1", reg::kVerified);
        add(1000004, "2026-05-04T08:00:00Z", "bench1", job_id, "SN-2", reg::kVerified);
    }
    void TearDown() override {
        reg.reset();
        std::filesystem::remove_all(folder);
    }
    void add(std::uint32_t capcode, const char* time, const char* station, std::int64_t job,
             const char* label, const char* outcome) {
        reg::PagerRecord p;
        p.time = time;
        p.station = station;
        p.program = "qrv47";
        p.capcodes[0] = {capcode, true, true};
        p.outcome = outcome;
        p.detail = outcome == std::string(reg::kVerified) ? "ok" : "write-error";
        p.message = outcome == std::string(reg::kVerified) ? "Verify Success!" : "Write error!";
        p.backup = "/backups/" + std::to_string(capcode) + ".bin";
        p.job = job;
        p.label = label;
        ASSERT_TRUE(reg->record(p, {"bench", 1}));
    }
    RegisterSearch search(std::size_t shown = kShownRecords) {
        return RegisterSearch(
            [this](reg::Register*& out) {
                out = reg.get();
                return Status::ok();
            },
            [](const std::function<Status()>& work) { return work(); }, shown);
    }
    static std::vector<std::string> capcodes(const RegisterSearch& s) {
        std::vector<std::string> out;
        for (const SearchRow& r : s.rows()) out.push_back(r.capcode1);
        return out;
    }

    std::string folder;
    std::unique_ptr<reg::Register> reg;
    std::int64_t job_id = 0;
};

TEST_F(RegisterSearchTest, EachFilterAndTheDateRangeFindTheirRecords) {
    const struct {
        SearchForm form;
        std::vector<std::string> found;
    } cases[] = {
        {{}, {"1000001", "1000002", "1000003", "1000004"}},
        {{"1000002"}, {"1000002"}},
        {{" 1000002 "}, {"1000002"}},
        {{"", "ward-7"}, {"1000003", "1000004"}},
        {{"", "", "SN-2"}, {"1000004"}},
        {{"", "", "", "bench2"}, {"1000002", "1000003"}},
        {{"", "", "", "", "2026-05-02"}, {"1000002", "1000003", "1000004"}},
        // "To" takes in its whole day, up to its last second.
        {{"", "", "", "", "", "2026-05-02"}, {"1000001", "1000002"}},
        {{"", "", "", "", "2026-05-02", "2026-05-03"}, {"1000002", "1000003"}},
        {{"", "ward-7", "", "bench1"}, {"1000004"}},
        {{"1999999"}, {}},
    };
    for (const auto& c : cases) {
        RegisterSearch s = search();
        s.form = c.form;
        EXPECT_TRUE(s.search()) << s.status();
        EXPECT_EQ(capcodes(s), c.found)
            << c.form.capcode << "|" << c.form.job << "|" << c.form.since << "|" << c.form.until;
    }
    RegisterSearch s = search();
    s.form.job = "ward-7";
    ASSERT_TRUE(s.search());
    EXPECT_EQ(s.status(), "2 pagers.");
    const SearchRow& row = s.rows()[0];
    EXPECT_EQ(row.job, "ward-7");
    EXPECT_EQ(row.label, "SN-1");
    EXPECT_EQ(row.station, "bench2");
    EXPECT_EQ(row.date, "2026-05-03T00:00:00Z");
    EXPECT_EQ(row.outcome, "verified");
    EXPECT_EQ(row.capcode2, "-") << "a slot switched off";
    s.form = {"1999999"};
    ASSERT_TRUE(s.search());
    EXPECT_EQ(s.status(), "No pager in the register matches.");
}

// What the register cannot take is said, naming the field, and nothing is listed: never an
// empty result that looks like "no such pager".
TEST_F(RegisterSearchTest, AFieldTheRegisterCannotTakeIsRefusedByName) {
    const struct {
        SearchForm form;
        SearchField field;
        std::string said;
    } cases[] = {
        {{"12a"}, SearchField::Capcode, "Capcode \"12a\" is not a capcode, 0 to 2097151."},
        {{"2097152"}, SearchField::Capcode, "Capcode \"2097152\" is not a capcode, 0 to 2097151."},
        {{"", "", "", "", "2026-13-01"},
         SearchField::Since,
         "From \"2026-13-01\" is not a date (YYYY-MM-DD, UTC)."},
        {{"", "", "", "", "", "2026-02-30"},
         SearchField::Until,
         "To \"2026-02-30\" is not a date (YYYY-MM-DD, UTC)."},
        {{"", "", "", "", "", "05/01/2026"},
         SearchField::Until,
         "To \"05/01/2026\" is not a date (YYYY-MM-DD, UTC)."},
        {{"", "", "", "", "2026-05-03", "2026-05-02"},
         SearchField::Until,
         "To 2026-05-02 is before From 2026-05-03: nothing could match."},
        {{"", "ward-8"}, SearchField::Job, "No job named ward-8 is in the register."},
    };
    for (const auto& c : cases) {
        RegisterSearch s = search();
        ASSERT_TRUE(s.search());  // a listing first: a refusal must clear it
        s.form = c.form;
        EXPECT_FALSE(s.search());
        EXPECT_TRUE(s.failed());
        EXPECT_EQ(s.problem(), c.field) << c.said;
        EXPECT_EQ(s.status(), c.said);
        EXPECT_TRUE(s.rows().empty());
    }
}

// Only the first records are kept, and how many matched is said.
TEST_F(RegisterSearchTest, ALongResultKeepsItsFirstRecordsAndCountsTheRest) {
    RegisterSearch s = search(3);
    ASSERT_TRUE(s.search());
    EXPECT_EQ(capcodes(s), (std::vector<std::string>{"1000001", "1000002", "1000003"}));
    EXPECT_EQ(s.total(), 4);
    EXPECT_EQ(s.status(), "3 of 4 shown, narrow the search.");
}

TEST_F(RegisterSearchTest, ARecordOpensWithItsOutcomeMessageBackupAndReplacement) {
    ASSERT_TRUE(reg->mark_replaced(1, 4, "lost on ward"));
    RegisterSearch s = search();
    s.form.capcode = "1000001";
    ASSERT_TRUE(s.search());
    std::map<std::string, std::string> fields;
    for (const auto& [name, value] : s.record_fields(0)) fields[name] = value;
    EXPECT_EQ(fields["Outcome"], "verified (ok)");
    EXPECT_EQ(fields["Message"], "Verify Success!");
    EXPECT_EQ(fields["Backup file"], "/backups/1000001.bin");
    EXPECT_EQ(fields["Replaced by"], "record 4: lost on ward");
    EXPECT_EQ(fields["Capcode 1"], "1000001 (increased)");
    EXPECT_EQ(fields["Job"], "-");
    EXPECT_TRUE(s.record_fields(5).empty()) << "no such row";
}

// What a scanner types (with the CR some send before Enter): a label's barcode finds the
// pager by its capcode 1, never the pagers sharing it in another slot; a unit's own barcode
// by its label; the record meant is the pager out there now, not an earlier failed attempt.
TEST_F(RegisterSearchTest, AScannedCodeFindsThePagerOutThereNow) {
    add(1000005, "2026-05-05T08:00:00Z", "bench1", 0, "", reg::kFailed);
    add(1000005, "2026-05-05T08:10:00Z", "bench1", 0, "SN-5", reg::kVerified);
    ASSERT_TRUE(reg->group_add({2000000, 2000000}));
    reg::PagerRecord shares;  // 2000000 as its capcode 2: a group capcode, not this pager's own
    shares.time = "2026-05-06T08:00:00Z";
    shares.capcodes[0] = {1000009, true, false};
    shares.capcodes[1] = {2000000, true, false};
    shares.outcome = reg::kVerified;
    ASSERT_TRUE(reg->record(shares, {"bench", 1}));
    const struct {
        const char* code;
        std::vector<std::string> found;
        int meant;  // row of scanned(); -1: none
    } cases[] = {
        {"1000005\r", {"1000005", "1000005"}, 1},
        {" SN-5 ", {"1000005"}, 0},
        {"1000003", {"1000003"}, 0},
        {"SN-2", {"1000004"}, 0},
        {"2000000", {}, -1},
        {"0001000", {}, -1},
        {"nobody", {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        RegisterSearch s = search();
        ASSERT_TRUE(s.scan(c.code)) << s.status();
        EXPECT_EQ(capcodes(s), c.found);
        EXPECT_EQ(s.scanned() ? static_cast<int>(*s.scanned()) : -1, c.meant);
        if (c.found.empty())
            EXPECT_NE(s.status().find("No pager in the register has"), std::string::npos);
    }
}

}  // namespace
}  // namespace qrv47::editor
