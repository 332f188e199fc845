// Jobs in the register, the same on SQLite and PostgreSQL: a job's block is contiguous, free
// and clear of groups, and its pagers take it in order from any station without a duplicate.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "register/database.h"
#include "register/register.h"
#include "register_engines.h"

namespace qrv47::reg {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;

const Holder kBench1{"5f0c9a55d1c04e0e9f1e1a2b3c4d5e6f", 111, "bench1"};
const Holder kBench2{"0a1b2c3d4e5f60718293a4b5c6d7e8f9", 222, "bench2"};

template <typename Engine>
class Jobs : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        reg = open();
        ASSERT_TRUE(reg);
    }

    std::unique_ptr<Register> open() {
        Status error;
        auto r = Register::open(location, error);
        EXPECT_TRUE(r) << error.message();
        return r;
    }

    std::unique_ptr<Database> raw() {
        Status error;
        auto db = is_postgres_location(location) ? open_postgres(location, error)
                                                 : open_sqlite(location, error);
        EXPECT_TRUE(db) << error.message();
        return db;
    }

    static Job job(const std::string& name, std::uint32_t from, std::uint32_t count) {
        Job j;
        j.name = name;
        j.customer = "St. Mary's Hospital";
        j.table_file = "/srv/ward.tbl";
        // Any byte, NUL and high ones included: the configuration is kept as it is.
        j.table_data = std::string("QRV\0\xff\x80 ward", 12);
        j.block_first = from;
        j.block_count = count;
        j.created = "2026-05-01T14:03:07Z";
        return j;
    }

    // Programs one pager of the job from `who`'s station: the capcode it took.
    std::uint32_t program(const Job& j, const Holder& who, const char* outcome, bool sent,
                          int row = 0, const std::string& label = "") {
        std::optional<std::uint32_t> c;
        EXPECT_TRUE(reg->job_take(j.id, who, c).is_ok());
        if (!c) return 0;
        if (sent) EXPECT_TRUE(reg->begin_writing({*c}, who).is_ok());
        PagerRecord p;
        p.time = "2026-05-01T14:03:07Z";
        p.station = who.host;
        p.table = j.table_file;
        if (sent) p.image_sha256 = std::string(64, 'a');
        p.capcodes[0] = {*c, true, true};
        p.outcome = outcome;
        p.job = j.id;
        p.job_row = row;
        p.label = label;
        const Status s = reg->record(p, who);
        EXPECT_TRUE(s.is_ok()) << s.message();
        return *c;
    }

    std::string state(std::uint32_t capcode) {
        std::optional<Reservation> row;
        EXPECT_TRUE(reg->row_of(capcode, row).is_ok());
        return row ? row->state : "";
    }

    Engine engine;
    std::string location;
    std::unique_ptr<Register> reg;
};

using Engines = ::testing::Types<SqliteEngine, PostgresEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(Jobs, Engines, EngineNames);

// Where a block lands among taken capcodes and groups.
TYPED_TEST(Jobs, ABlockIsTheFirstFreeRunClearOfGroups) {
    // Taken: 1000, 1003; a group at 1010..1011; 1020 held by another station.
    for (std::uint32_t c : {1000u, 1003u})
        ASSERT_TRUE(this->reg->begin_writing({c}, kBench2).is_ok());
    ASSERT_TRUE(this->reg->group_add({1010, 1011}).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({1020}, kBench2).is_ok());
    struct Case {
        const char* name;
        std::uint32_t from, count, first;
    } cases[] = {
        {"fits before the first taken one", 990, 10, 990},
        {"starts on a taken one", 1000, 2, 1001},
        {"a gap too small is passed over", 1000, 5, 1004},  // 1004..1008, clear of the group
        {"crosses a group", 1005, 6, 1012},                 // 1012..1017
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job j = this->job(c.name, c.from, c.count);
        std::uint32_t skipped_from = 0;
        const Status s = this->reg->job_new(j, skipped_from);
        ASSERT_TRUE(s.is_ok()) << s.message();
        EXPECT_EQ(j.block_first, c.first);
        EXPECT_EQ(skipped_from, c.from);
        long long left = 0;
        std::uint32_t next = 0;
        ASSERT_TRUE(this->reg->job_left(j.id, left, next).is_ok());
        EXPECT_EQ(left, c.count);
        EXPECT_EQ(next, c.first);
        for (std::uint32_t k = 0; k < c.count; ++k) EXPECT_EQ(this->state(c.first + k), kForJob);
    }
    // The blocks above are taken now: the next one lands past them all.
    Job last = this->job("after", 990, 3);
    std::uint32_t skipped_from = 0;
    ASSERT_TRUE(this->reg->job_new(last, skipped_from).is_ok());
    EXPECT_EQ(last.block_first, 1021u);
}

TYPED_TEST(Jobs, AJobIsKeptWithItsConfigurationAndANameIsUsedOnce) {
    Job j = this->job("ward-7", 3000, 4);
    j.labels_ask = true;
    std::uint32_t skipped_from = 0;
    ASSERT_TRUE(this->reg->job_new(j, skipped_from).is_ok());
    auto other = this->open();  // another station
    std::optional<Job> seen;
    ASSERT_TRUE(other->job_find("ward-7", seen).is_ok());
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->id, j.id);
    EXPECT_EQ(seen->customer, j.customer);
    EXPECT_EQ(seen->table_file, j.table_file);
    EXPECT_EQ(seen->table_data, j.table_data);
    EXPECT_EQ(seen->block_first, 3000u);
    EXPECT_EQ(seen->block_count, 4u);
    EXPECT_TRUE(seen->labels_ask);
    EXPECT_EQ(seen->created, j.created);

    Job again = this->job("ward-7", 5000, 4);
    const Status s = other->job_new(again, skipped_from);
    EXPECT_FALSE(s.is_ok());
    EXPECT_NE(s.message().find("a job named ward-7 is in the register already"), std::string::npos)
        << s.message();
    long long left = 0;
    std::uint32_t next = 0;
    ASSERT_TRUE(other->job_left(j.id, left, next).is_ok());
    EXPECT_EQ(left, 4);
    EXPECT_EQ(this->state(5000), "");  // nothing held for the refused job
    std::vector<Job> all;
    ASSERT_TRUE(other->jobs(all).is_ok());
    ASSERT_EQ(all.size(), 1u);
    std::optional<Job> none;
    ASSERT_TRUE(other->job_find("ward-8", none).is_ok());
    EXPECT_FALSE(none);
}

// The job's pagers take the block in order; what no byte reached goes back to the job, what a
// write began on never does; the record names the job, row and label.
TYPED_TEST(Jobs, PagersTakeTheBlockInOrderAndGiveBackOnlyWhatNoByteReached) {
    Job j = this->job("ward-7", 4000, 4);
    std::uint32_t skipped_from = 0;
    ASSERT_TRUE(this->reg->job_new(j, skipped_from).is_ok());
    EXPECT_EQ(this->program(j, kBench1, kVerified, true, 0, "SN-001"), 4000u);
    EXPECT_EQ(this->program(j, kBench1, kFailed, false), 4001u);  // declined: back to the job
    EXPECT_EQ(this->state(4001), kForJob);
    EXPECT_EQ(this->program(j, kBench2, kVerified, true, 0, "SN-002"), 4001u);
    EXPECT_EQ(this->program(j, kBench2, kFailed, true), 4002u);  // its write began
    EXPECT_EQ(this->state(4002), kInDoubt);
    // A reservation whose process died goes back to the job when its lease runs out.
    std::optional<std::uint32_t> c;
    ASSERT_TRUE(this->reg->job_take(j.id, kBench1, c).is_ok());
    ASSERT_EQ(c, std::optional<std::uint32_t>(4003));
    ASSERT_TRUE(this->raw()
                    ->run("UPDATE capcodes SET lease_until = lease_until - 3600 - ?",
                          {std::to_string(kLeaseSeconds)})
                    .ok());
    int released = 0, doubted = 0;
    ASSERT_TRUE(this->reg->expire_leases(released, doubted).is_ok());
    EXPECT_EQ(this->state(4003), kForJob);
    // Nobody else's write nor batch takes a job's capcode.
    EXPECT_FALSE(this->reg->begin_writing({4003}, kBench2).is_ok());
    Taken t;
    ASSERT_TRUE(this->reg->reserve(4000, kBench2, t).is_ok());
    EXPECT_EQ(t.capcode, 4004u);
    EXPECT_EQ(this->program(j, kBench1, kVerified, true), 4003u);
    EXPECT_EQ(this->program(j, kBench1, kVerified, true), 0u);  // the block is used up

    std::vector<PagerRecord> of_job;
    Filter f;
    f.job = j.id;
    ASSERT_TRUE(this->reg->find(f, of_job).is_ok());
    std::vector<std::uint32_t> capcodes;
    for (const PagerRecord& p : of_job) capcodes.push_back(p.capcodes[0].value);
    EXPECT_EQ(capcodes, (std::vector<std::uint32_t>{4000, 4001, 4001, 4002, 4003}));
    Filter by_label;
    by_label.label = "SN-002";
    std::vector<PagerRecord> labelled;
    ASSERT_TRUE(this->reg->find(by_label, labelled).is_ok());
    ASSERT_EQ(labelled.size(), 1u);
    EXPECT_EQ(labelled[0].capcodes[0].value, 4001u);
    EXPECT_EQ(labelled[0].job, j.id);
    EXPECT_EQ(labelled[0].outcome, kVerified);
}

// A job made too large is closed: what no pager took is free again, what its pagers took or
// may hold stays theirs.  A job made by mistake, with no pager yet, is deleted whole.
TYPED_TEST(Jobs, AClosedJobGivesBackOnlyWhatNoPagerTook) {
    Job j = this->job("ward-7", 4000, 5);
    std::uint32_t skipped_from = 0;
    ASSERT_TRUE(this->reg->job_new(j, skipped_from).is_ok());
    EXPECT_EQ(this->program(j, kBench1, kVerified, true), 4000u);
    EXPECT_EQ(this->program(j, kBench1, kFailed, true), 4001u);  // in doubt
    std::optional<std::uint32_t> c;
    ASSERT_TRUE(this->reg->job_take(j.id, kBench2, c).is_ok());  // being programmed
    ASSERT_EQ(c, std::optional<std::uint32_t>(4002));
    const Status refused = this->reg->job_delete(j.id);
    EXPECT_FALSE(refused.is_ok());
    EXPECT_NE(refused.message().find("job close"), std::string::npos) << refused.message();
    long long given_back = 0;
    ASSERT_TRUE(this->reg->job_close(j.id, given_back).is_ok());
    EXPECT_EQ(given_back, 2);
    EXPECT_EQ(this->state(4000), kProgrammed);
    EXPECT_EQ(this->state(4001), kInDoubt);
    EXPECT_EQ(this->state(4002), kReserved);
    EXPECT_EQ(this->state(4003), "");
    EXPECT_EQ(this->state(4004), "");
    ASSERT_TRUE(this->reg->job_take(j.id, kBench1, c).is_ok());
    EXPECT_FALSE(c) << "a closed job's pager took capcode " << *c;
    Taken t;
    ASSERT_TRUE(this->reg->reserve(4003, kBench1, t).is_ok());
    EXPECT_EQ(t.capcode, 4003u);
    long long done = 0, failed = 0;
    ASSERT_TRUE(this->reg->job_counts(j.id, done, failed).is_ok());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(failed, 1);

    Job mistake = this->job("ward-8", 6000, 3);
    ASSERT_TRUE(this->reg->job_new(mistake, skipped_from).is_ok());
    ASSERT_TRUE(this->reg->job_delete(mistake.id).is_ok());
    std::optional<Job> gone;
    ASSERT_TRUE(this->reg->job_find("ward-8", gone).is_ok());
    EXPECT_FALSE(gone);
    EXPECT_EQ(this->state(6000), "");
    ASSERT_TRUE(this->reg->job_new(mistake, skipped_from).is_ok()) << "the name is free again";
}

// A list's capcodes: refused whole before any pager when one repeats or is held; taken in the
// list's order (not the capcodes'), each pager told its row.
TYPED_TEST(Jobs, AListIsRefusedWholeOrTakenInItsOrder) {
    ASSERT_TRUE(this->reg->group_add({9000, 9000}).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({8100}, kBench2).is_ok());
    PagerRecord done;
    done.capcodes[0] = {8100, true, true};
    done.outcome = kVerified;
    done.image_sha256 = std::string(64, 'a');
    ASSERT_TRUE(this->reg->record(done, kBench2).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({8200}, kBench2).is_ok());
    struct Case {
        const char* name;
        std::vector<JobRow> rows;
        const char* refusal;
    } cases[] = {
        {"repeated",
         {{1, 8001, ""}, {2, 8002, ""}, {3, 8001, ""}},
         "row 3 repeats capcode 8001 of row 1"},
        {"programmed",
         {{1, 8001, ""}, {2, 8100, ""}},
         "row 2: capcode 8100 is already programmed into a pager"},
        {"being written", {{1, 8200, ""}}, "row 1: capcode 8200 is being programmed"},
        {"group", {{1, 8001, ""}, {2, 9000, ""}}, "row 2: capcode 9000 is a group capcode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Job j = this->job(c.name, 0, 0);
        std::uint32_t skipped_from = 0;
        const Status s = this->reg->job_new(j, skipped_from, c.rows);
        ASSERT_FALSE(s.is_ok());
        EXPECT_NE(s.message().find(c.refusal), std::string::npos) << s.message();
        std::optional<Job> none;
        ASSERT_TRUE(this->reg->job_find(c.name, none).is_ok());
        EXPECT_FALSE(none);
        EXPECT_EQ(this->state(8001), "");  // nothing held for a refused list
    }
    Job j = this->job("names", 0, 0);
    const std::vector<JobRow> rows = {
        {1, 8003, "capcode1=8003\npowerup-text=DR SMITH"},
        {2, 8001, "capcode1=8001\npowerup-text=DR JONES"},
        {3, 8002, "capcode1=8002"},
    };
    std::uint32_t skipped_from = 0;
    ASSERT_TRUE(this->reg->job_new(j, skipped_from, rows).is_ok());
    std::vector<JobRow> kept;
    ASSERT_TRUE(this->reg->job_rows(j.id, kept).is_ok());
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0].edits, rows[0].edits);
    EXPECT_EQ(kept[1].capcode, 8001u);
    // The list's capcodes are the job's: another list naming one is refused.
    Job other = this->job("other", 0, 0);
    EXPECT_FALSE(this->reg->job_new(other, skipped_from, {{1, 8002, ""}}).is_ok());
    std::vector<std::pair<std::uint32_t, int>> taken;
    for (const Holder& who : {kBench1, kBench2, kBench1, kBench2}) {
        std::optional<std::uint32_t> c;
        int row = -1;
        ASSERT_TRUE(this->reg->job_take(j.id, who, c, &row).is_ok());
        if (c) taken.emplace_back(*c, row);
    }
    EXPECT_EQ(taken, (std::vector<std::pair<std::uint32_t, int>>{{8003, 1}, {8001, 2}, {8002, 3}}));
}

// A pager that took a lost one's capcodes: the old record says by which and why, the new one
// points back; a record is replaced once.
TYPED_TEST(Jobs, AReplacementLinksBothRecords) {
    auto recorded = [&](std::uint32_t capcode, bool again = false) {
        PagerRecord p;
        p.capcodes[0] = {capcode, true, false};
        p.outcome = kVerified;
        const std::vector<std::uint32_t> accepted = {capcode};
        EXPECT_TRUE(
            this->reg->record(p, kBench1, again ? accepted : std::vector<std::uint32_t>{}).is_ok());
        return p.id;
    };
    // The spare is written with the lost one's capcode after a Yes (both records hold it).
    const std::int64_t lost = recorded(7000), spare = recorded(7000, true), other = recorded(7001);
    ASSERT_TRUE(this->reg->mark_replaced(lost, spare, "dropped in the lift shaft").is_ok());
    std::vector<PagerRecord> all;
    ASSERT_TRUE(this->reg->find({}, all).is_ok());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].replaced_by, spare);
    EXPECT_EQ(all[0].replace_reason, "dropped in the lift shaft");
    EXPECT_EQ(all[1].replaces, lost);
    EXPECT_EQ(all[1].replaced_by, 0);
    EXPECT_EQ(all[2].replaces, 0);
    struct Case {
        std::int64_t old, by;
        const char* refusal;
    } cases[] = {
        {lost, other, "was replaced already"},
        {other, other, "cannot replace itself"},
        {other, 99999, "pager 99999 is not in the register"},
    };
    for (const Case& c : cases) {
        const Status s = this->reg->mark_replaced(c.old, c.by, "why");
        ASSERT_FALSE(s.is_ok()) << c.refusal;
        EXPECT_NE(s.message().find(c.refusal), std::string::npos) << s.message();
    }
    ASSERT_TRUE(this->reg->find({}, all).is_ok());
    EXPECT_EQ(all[2].replaced_by, 0);  // the refused ones changed nothing

    // The capcode is the spare's now, and the spare, lost in turn, is replaced like any pager.
    auto holder = [&](std::uint32_t capcode) -> std::int64_t {
        std::optional<PagerRecord> p;
        EXPECT_TRUE(this->reg->holder_of(capcode, p).is_ok());
        return p ? p->id : 0;
    };
    EXPECT_EQ(holder(7000), spare);
    const std::int64_t third = recorded(7000, true);
    ASSERT_TRUE(this->reg->mark_replaced(spare, third, "dropped again").is_ok());
    EXPECT_EQ(holder(7000), third);
    // A register whose row still names the first pager (written before rows followed
    // replacements) leads to the last one all the same.
    ASSERT_TRUE(
        this->raw()
            ->run("UPDATE capcodes SET pager = ? WHERE capcode = 7000", {std::to_string(lost)})
            .ok());
    EXPECT_EQ(holder(7000), third);
}

// Two stations working one block at once: every capcode once, the block used up exactly.
TYPED_TEST(Jobs, TwoStationsShareABlockWithoutADuplicate) {
    Job j = this->job("ward-7", 6000, 40);
    std::uint32_t skipped_from = 0;
    ASSERT_TRUE(this->reg->job_new(j, skipped_from).is_ok());
    std::vector<std::uint32_t> got[2];
    auto station = [&](int k) {
        Status error;
        auto reg = Register::open(this->location, error);
        ASSERT_TRUE(reg) << error.message();
        const Holder who = k ? kBench2 : kBench1;
        for (;;) {
            std::optional<std::uint32_t> c;
            const Status s = reg->job_take(j.id, who, c);
            ASSERT_TRUE(s.is_ok()) << s.message();
            if (!c) return;
            got[k].push_back(*c);
        }
    };
    std::thread a(station, 0), b(station, 1);
    a.join();
    b.join();
    std::set<std::uint32_t> all;
    for (const auto& g : got) {
        for (std::size_t i = 1; i < g.size(); ++i) EXPECT_LT(g[i - 1], g[i]);  // in order
        all.insert(g.begin(), g.end());
    }
    EXPECT_EQ(all.size(), got[0].size() + got[1].size());
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(*all.begin(), 6000u);
    EXPECT_EQ(*all.rbegin(), 6039u);
}

}  // namespace
}  // namespace qrv47::reg
