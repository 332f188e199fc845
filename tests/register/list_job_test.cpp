// A job made from a customer's list, the same on SQLite and PostgreSQL: the list is refused
// whole, naming the line and who holds a capcode, and a batch's bookkeeping gives each pager
// its row's image in the list's order, retries a failed row, and ends when the list is done.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "image/capcode.h"
#include "image/default_tables.h"
#include "image/field_table.h"
#include "image/pc_text.h"
#include "register/database.h"
#include "register/register.h"
#include "register_engines.h"
#include "station/production_job.h"
#include "station/register_batch.h"
#include "tablefile/table_file.h"

namespace qrv47::reg {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;

const Holder kBench1{"5f0c9a55d1c04e0e9f1e1a2b3c4d5e6f", 111, "bench1"};
const Holder kBench2{"0a1b2c3d4e5f60718293a4b5c6d7e8f9", 222, "bench2"};

template <typename Engine>
class ListJobs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        Status error;
        reg = Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
        char tmpl[] = "/tmp/qrv47-listjob-XXXXXX";
        dir = mkdtemp(tmpl);
        table = dir + "/ward.tbl";
        PagerImage image = assemble_default_image(default_tables());
        store_capcode(image, 0, 1500000);
        ASSERT_TRUE(write_table_file(table, image).is_ok());
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    Status make(const std::string& name, const std::string& csv, Job& job) {
        const std::string path = dir + "/" + name + ".csv";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << csv;
        station::JobRequest request;
        request.name = name;
        request.table_file = table;
        request.created = "2026-05-01T14:03:07Z";
        std::vector<std::string> said;
        return station::make_list_job(*reg, request, path, job, said);
    }

    // A pager another station verified with `capcode` as its capcode 1.
    void programmed(std::uint32_t capcode) {
        ASSERT_TRUE(reg->begin_writing({capcode}, kBench2).is_ok());
        PagerRecord p;
        p.time = "2026-05-01T10:00:00Z";
        p.station = "bench2";
        p.capcodes[0] = {capcode, true, true};
        p.outcome = kVerified;
        p.image_sha256 = std::string(64, 'a');
        ASSERT_TRUE(reg->record(p, kBench2).is_ok());
    }

    std::unique_ptr<Database> raw() {
        Status error;
        auto db = is_postgres_location(location) ? open_postgres(location, error)
                                                 : open_sqlite(location, error);
        EXPECT_TRUE(db) << error.message();
        return db;
    }

    // One pager of the batch: takes its row, writes (or fails after its first byte), settles.
    std::pair<int, PagerImage> pager(station::BatchRegister& book, bool ok, PagerImage& image) {
        std::vector<std::string> notes;
        const Status taken = book.take(image, notes);
        EXPECT_TRUE(taken.is_ok()) << taken.message();
        EXPECT_TRUE(book.begin_writing(image).is_ok());
        PagerRecord r;
        r.time = "2026-05-01T14:03:07Z";
        r.station = kBench1.host;
        r.capcodes = station::capcode_slots(image, {true, false});
        r.outcome = ok ? kVerified : kFailed;
        r.image_sha256 = std::string(64, 'b');
        const Status settled = book.settle(r);
        EXPECT_TRUE(settled.is_ok()) << settled.message();
        return {r.job_row, image};
    }

    Engine engine;
    std::string location, dir, table;
    std::unique_ptr<Register> reg;
};

using Engines = ::testing::Types<SqliteEngine, PostgresEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(ListJobs, Engines, EngineNames);

// A capcode the register holds refuses the whole list, naming its line and its holder.
TYPED_TEST(ListJobs, AListNamingATakenCapcodeIsRefusedWhole) {
    this->programmed(1500005);
    ASSERT_TRUE(this->reg->group_add({1600000, 1600009}).is_ok());
    Job block;
    block.name = "other";
    block.table_data = std::string(kImageSize, '\0');
    block.block_first = 1700000;
    block.block_count = 4;
    std::uint32_t from = 0;
    ASSERT_TRUE(this->reg->job_new(block, from).is_ok());
    struct Case {
        const char* name;
        std::string csv;
        std::vector<const char*> said;
    } cases[] = {
        {"programmed",
         "capcode1,prompt.0\n1500001,A\n1500005,B\n",
         {"line 3 (row 2): capcode 1500005 is already in a pager: register record",
          "at station bench2"}},
        {"a group capcode", "capcode1\n1600003\n", {"line 2 (row 1): capcode 1600003 is a group"}},
        {"another job's",
         "capcode1\n1500001\n\n1700002\n",
         {"line 4 (row 2): capcode 1700002 is held for another job"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job job;
        const Status s = this->make("ward-7", c.csv, job);
        ASSERT_FALSE(s.is_ok());
        for (const char* part : c.said)
            EXPECT_NE(s.message().find(part), std::string::npos) << s.message();
        std::optional<Job> none;
        ASSERT_TRUE(this->reg->job_find("ward-7", none).is_ok());
        EXPECT_FALSE(none);
        std::optional<Reservation> row;
        ASSERT_TRUE(this->reg->row_of(1500001, row).is_ok());
        EXPECT_FALSE(row) << "a refused list holds nothing";
    }
}

// The batch's bookkeeping over a list: each pager gets its row's image in order, a failed row
// is retried as itself, and the list's end ends the batch.
TYPED_TEST(ListJobs, ABatchTakesTheRowsInOrderAndEndsWithTheList) {
    Job job;
    const Status made = this->make(
        "ward-7", "capcode1,prompt.0\n1500020,DR SMITH\n1500010,DR JONES\n1500030,\n", job);
    ASSERT_TRUE(made.is_ok()) << made.message();
    const FieldDef& logo = *find_field("prompt.0");
    const TableRead t = read_table_file(this->table);
    const std::string table_logo = pc_to_utf8(decode_field(t.image, logo));
    station::BatchRegister book(*this->reg, kBench1, false, {true, false});
    book.set_job(job);
    PagerImage image = t.image;
    struct Want {
        bool ok;
        int row;
        std::uint32_t capcode;
        std::string logo;
    } wants[] = {
        {true, 1, 1500020, "DR SMITH"},
        {false, 2, 1500010, "DR JONES"},  // fails after its first byte
        {true, 2, 1500010, "DR JONES"},   // the retry: the same row
        {true, 3, 1500030, table_logo},
    };
    for (const Want& w : wants) {
        SCOPED_TRACE(w.row);
        const auto [row, written] = this->pager(book, w.ok, image);
        EXPECT_EQ(row, w.row);
        EXPECT_EQ(read_capcode_value(written, 0), w.capcode);
        EXPECT_NE(pc_to_utf8(decode_field(written, logo)).find(w.logo), std::string::npos);
    }
    std::vector<std::string> notes;
    const Status done = book.take(image, notes);
    EXPECT_FALSE(done.is_ok());
    EXPECT_TRUE(book.list_done());
    EXPECT_EQ(done.message(), "all 3 rows of job ward-7 are done");
    Filter f;
    f.job = job.id;
    f.outcome = kVerified;
    std::vector<PagerRecord> verified;
    ASSERT_TRUE(this->reg->find(f, verified).is_ok());
    ASSERT_EQ(verified.size(), 3u);
    EXPECT_EQ(verified[1].job_row, 2);
    EXPECT_EQ(verified[1].capcodes[0].value, 1500010u);
    station::JobProgress p;
    ASSERT_TRUE(station::job_progress(*this->reg, job, p).is_ok());
    EXPECT_EQ(p.rows, 3);
    EXPECT_EQ(p.next_row, 0);
    EXPECT_EQ(p.done, 3);
    EXPECT_EQ(p.failed, 1);
    // Counted by the register, as a job list and the dialog after each pager count them.
    station::JobProgress counted;
    ASSERT_TRUE(station::job_progress(*this->reg, job, counted, /*records=*/false).is_ok());
    EXPECT_EQ(counted.done, 3);
    EXPECT_EQ(counted.failed, 1);
    EXPECT_TRUE(counted.pagers.empty());
    EXPECT_EQ(counted.rows, 3);
}

// A row whose pager failed after its first byte, left by its batch: later runs program the
// other rows and then say none is left; once a person settles its capcode as not in a pager,
// the row goes back to the job and a new pager finishes it.
TYPED_TEST(ListJobs, AFailedRowIsFinishedOnANewPagerOnceSettled) {
    Job job;
    const Status made = this->make("ward-8", "capcode1\n1500120\n1500110\n", job);
    ASSERT_TRUE(made.is_ok()) << made.message();
    const PagerImage table_image = read_table_file(this->table).image;
    {
        station::BatchRegister failing(*this->reg, kBench1, false, {true, false});
        failing.set_job(job);
        PagerImage image = table_image;
        EXPECT_EQ(this->pager(failing, false, image).first, 1);
    }
    const Holder later{kBench1.station, kBench1.pid + 1, kBench1.host};
    const auto run = [&](int verified_row) {
        station::BatchRegister book(*this->reg, later, false, {true, false});
        book.set_job(job);
        PagerImage image = table_image;
        if (verified_row) EXPECT_EQ(this->pager(book, true, image).first, verified_row);
        std::vector<std::string> notes;
        const Status end = book.take(image, notes);
        EXPECT_TRUE(book.list_done());
        return end.message();
    };
    EXPECT_NE(run(2).find("no row of job ward-8 is left to program: 1 of 2 rows verified"),
              std::string::npos);
    Settlement s;
    s.capcode = 1500120;
    s.programmed = false;
    s.time = "2026-05-01T15:00:00Z";
    s.user = "ann";
    s.reason = "the failed pager was dropped";
    s.forced = true;
    const Status settled = this->reg->settle(s);
    ASSERT_TRUE(settled.is_ok()) << settled.message();
    EXPECT_EQ(run(1), "all 2 rows of job ward-8 are done");
}

// A capcode of the list that another pager holds by now stops the batch before its first
// pager, naming the row.  The register itself never lets that happen; the rows are made here
// by hand, as an older program or an edit of the database could leave them.
TYPED_TEST(ListJobs, TheRowsLeftAreCheckedAgainBeforeTheFirstPager) {
    Job job;
    const Status made = this->make("ward-7", "capcode1\n1500001\n1500002\n1500003\n", job);
    ASSERT_TRUE(made.is_ok()) << made.message();
    auto db = this->raw();
    ASSERT_TRUE(db);
    struct Case {
        const char* name;
        std::string sql;
        const char* said;
    } cases[] = {
        {"a group",
         "INSERT INTO capcode_groups (first_capcode, last_capcode) VALUES (1500003, "
         "1500003)",
         "row 3 of job ward-7: capcode 1500003 is a group capcode"},
        {"in another pager",
         "UPDATE capcodes SET state = 'programmed', job = NULL WHERE capcode "
         "= 1500002",
         "row 2 of job ward-7: capcode 1500002 is already in a pager: register record"},
        // A label with a tab would be refused in the verified pager's record.
        {"a label with a control character",
         std::string("UPDATE job_rows SET edits = 'label=Ward' || ") +
             (is_postgres_location(this->location) ? "chr(9)" : "char(9)") +
             " || '3' WHERE row_no = 1",
         "row 1 of job ward-7: U+0009 is a control character (TAB, character 5) in the label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db->run(c.sql).ok());
        if (std::string(c.name) == "in another pager") {
            PagerRecord p;
            p.time = "2026-05-01T10:00:00Z";
            p.station = "bench2";
            p.capcodes[0] = {1500002, true, true};
            p.outcome = kVerified;
            p.image_sha256 = std::string(64, 'a');
            const Status s = this->reg->record(p, kBench2, {1500002});
            ASSERT_TRUE(s.is_ok()) << s.message();
            ASSERT_TRUE(db->run("UPDATE capcodes SET pager = (SELECT MAX(id) FROM pagers) WHERE "
                                "capcode = 1500002")
                            .ok());
        }
        station::BatchRegister book(*this->reg, kBench1, false, {true, false});
        book.set_job(job);
        PagerImage image = assemble_default_image(default_tables());
        std::vector<std::string> notes;
        const Status s = book.take(image, notes);
        ASSERT_FALSE(s.is_ok());
        EXPECT_NE(s.message().find(c.said), std::string::npos) << s.message();
        EXPECT_FALSE(book.holding());
        std::optional<Reservation> first;
        ASSERT_TRUE(this->reg->row_of(1500001, first).is_ok());
        ASSERT_TRUE(first);
        EXPECT_EQ(first->state, kForJob) << "row 1 stays the job's";
        ASSERT_TRUE(db->run("DELETE FROM capcode_groups").ok());
    }
}

// A list's label column reaches each pager's record; a label asked for at the pager wins.
TYPED_TEST(ListJobs, ARowsLabelReachesItsPagersRecord) {
    Job job;
    const Status made = this->make(
        "ward-7", "Pager;Ward;Extension\n=\"1500040\";Ward 3;12\n1500041;;13\n1500042;ICU;14\n",
        job);
    ASSERT_TRUE(made.is_ok()) << made.message();
    station::BatchRegister book(*this->reg, kBench1, false, {true, false});
    book.set_job(job);
    PagerImage image = read_table_file(this->table).image;
    for (int k = 0; k < 2; ++k) this->pager(book, true, image);
    book.set_label("asked B7");
    this->pager(book, true, image);
    Filter f;
    f.job = job.id;
    std::vector<PagerRecord> pagers;
    ASSERT_TRUE(this->reg->find(f, pagers).is_ok());
    ASSERT_EQ(pagers.size(), 3u);
    const std::pair<std::uint32_t, std::string> want[] = {
        {1500040, "Ward 3"}, {1500041, ""}, {1500042, "asked B7"}};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(pagers[k].capcodes[0].value, want[k].first);
        EXPECT_EQ(pagers[k].label, want[k].second);
    }
}

// A list's capcode2 column gives each pager its own capcode 2: individual, claimed by the
// write's gate as capcode 1 is, so never refused as a capcode every pager shares; one that is
// a group capcode, taken, or repeated in the list is refused naming the row.
TYPED_TEST(ListJobs, ARowsOwnCapcode2IsEachPagersOwn) {
    PagerImage image = read_table_file(this->table).image;
    image[capcode_address(1)] |= 0x80;  // capcode 2 enabled
    ASSERT_TRUE(write_table_file(this->table, image).is_ok());
    this->programmed(1500090);
    ASSERT_TRUE(this->reg->group_add({1600000, 1600009}).is_ok());
    struct Case {
        const char* name;
        std::string csv;
        const char* said;
    } refused[] = {
        {"a group capcode", "capcode1,capcode2\n1500050,1500060\n1500051,1600002\n",
         "line 3 (row 2): capcode2 1600002 is a group capcode, but a list's capcode2 column"},
        {"taken", "capcode1,capcode2\n1500050,1500090\n",
         "line 2 (row 1): capcode2 1500090 is already in a pager"},
        {"repeated", "capcode1,capcode2\n1500050,1500060\n1500051,1500050\n",
         "line 3 (row 2), column 2 (capcode2) repeats capcode 1500050 of line 2 (row 1)"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        Job job;
        const Status s = this->make("ward-7", c.csv, job);
        ASSERT_FALSE(s.is_ok());
        EXPECT_NE(s.message().find(c.said), std::string::npos) << s.message();
    }
    Job job;
    const Status made =
        this->make("ward-7", "capcode1,capcode2\n1500050,1500060\n1500051,1500061\n", job);
    ASSERT_TRUE(made.is_ok()) << made.message();
    station::BatchRegister book(*this->reg, kBench1, false, {true, false});
    book.set_job(job);
    for (int k = 0; k < 2; ++k) {
        const auto [row, written] = this->pager(book, true, image);
        EXPECT_EQ(read_capcode_value(written, 1), 1500060u + static_cast<std::uint32_t>(k));
    }
    for (std::uint32_t c : {1500060u, 1500061u}) {
        std::optional<Reservation> held;
        ASSERT_TRUE(this->reg->row_of(c, held).is_ok());
        ASSERT_TRUE(held) << c;
        EXPECT_EQ(held->state, kProgrammed) << c;
    }
}

}  // namespace
}  // namespace qrv47::reg
