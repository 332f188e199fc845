// The life of an individual capcode in the register, the same on SQLite and PostgreSQL: a
// capcode is taken from the moment its bytes may have reached a pager, whatever fails next.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "image/capcode.h"
#include "image/default_tables.h"
#include "register/database.h"
#include "register/register.h"
#include "register_engines.h"
#include "station/register_batch.h"
#include "station/station_identity.h"

namespace qrv47::reg {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;

const Holder kBench1{"5f0c9a55d1c04e0e9f1e1a2b3c4d5e6f", 111, "bench1"};
const Holder kBench2{"0a1b2c3d4e5f60718293a4b5c6d7e8f9", 222, "bench2"};
// A machine cloned from bench1's image: same host name, same process number, its own id.
const Holder kClone{"ffeeddccbbaa99887766554433221100", 111, "bench1"};

template <typename Engine>
class CapcodeLife : public ::testing::Test {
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

    // The register's own tables, as an administrator (or an old program) sees them.
    std::unique_ptr<Database> raw() {
        Status error;
        auto db = is_postgres_location(location) ? open_postgres(location, error)
                                                 : open_sqlite(location, error);
        EXPECT_TRUE(db) << error.message();
        return db;
    }

    // A pager with `individual` as its capcode 1 (increased by a batch when `batch`).
    static PagerRecord pager(std::uint32_t individual, const char* outcome, bool sent,
                             bool batch = true) {
        PagerRecord p;
        p.time = "2026-05-01T14:03:07Z";
        p.station = "bench1";
        p.user = "ann";
        p.program = "qrv47ctl";
        p.version = "1.0";
        p.link = "usb";
        p.port = "/dev/ttyUSB0";
        p.table = "/srv/site.tbl";
        if (sent) p.image_sha256 = std::string(64, 'a');
        p.capcodes[0] = {individual, true, batch};
        p.outcome = outcome;
        p.detail = std::string(outcome) == kVerified ? "ok" : "write-error";
        return p;
    }

    // The capcode's state, "" when it has no row (free).
    std::string state(std::uint32_t capcode) {
        std::optional<Reservation> row;
        EXPECT_TRUE(reg->row_of(capcode, row).is_ok());
        return row ? row->state : "";
    }

    // Every lease of the register ran out an hour ago, on the database's clock.
    void age_leases() {
        ASSERT_TRUE(raw()
                        ->run("UPDATE capcodes SET lease_until = lease_until - 3600 - ?",
                              {std::to_string(kLeaseSeconds)})
                        .ok());
    }

    PagerImage image_with(std::uint32_t capcode1) {
        PagerImage image = assemble_default_image(default_tables());
        store_capcode(image, 0, capcode1);
        return image;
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
TYPED_TEST_SUITE(CapcodeLife, Engines, EngineNames);

// Reserved, then (maybe) writing, then the pager's record: what the capcode is afterwards.
TYPED_TEST(CapcodeLife, ARecordSettlesTheRowByWhatReachedThePager) {
    struct Case {
        const char* what;
        const char* outcome;
        bool marked_writing;  // the write's gate passed
        bool sent;            // the record says the image was sent
        const char* after;    // the row's state, "" for free
    };
    const Case cases[] = {
        {"verified", kVerified, true, true, kProgrammed},
        {"declined at the pager's checks", kFailed, false, false, ""},
        {"failed while writing", kFailed, true, true, kInDoubt},
        {"interrupted while writing", kInterrupted, true, true, kInDoubt},
        {"failed after sending without the gate's mark", kFailed, false, true, kInDoubt},
        {"gate passed, record says nothing was sent", kFailed, true, false, kInDoubt},
    };
    std::uint32_t capcode = 1000;
    for (const Case& c : cases) {
        Taken t;
        ASSERT_TRUE(this->reg->reserve(capcode, kBench1, t).is_ok()) << c.what;
        ASSERT_EQ(t.capcode, capcode) << c.what;
        EXPECT_EQ(this->state(capcode), kReserved) << c.what;
        if (c.marked_writing) {
            ASSERT_TRUE(this->reg->begin_writing({capcode}, kBench1).is_ok()) << c.what;
            EXPECT_EQ(this->state(capcode), kWriting) << c.what;
        }
        PagerRecord p = this->pager(capcode, c.outcome, c.sent);
        ASSERT_TRUE(this->reg->record(p, kBench1).is_ok()) << c.what;
        EXPECT_EQ(this->state(capcode), c.after) << c.what;
        capcode += 10;
    }
}

TYPED_TEST(CapcodeLife, LeasesRunOutOnTheDatabaseClock) {
    Taken t;
    ASSERT_TRUE(this->reg->reserve(2000, kBench1, t).is_ok());  // nothing sent yet
    ASSERT_TRUE(this->reg->reserve(2001, kBench1, t).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({2001}, kBench1).is_ok());  // its write began
    this->age_leases();
    // Read before any sweep: a writing row whose lease ran out is listed in doubt already.
    std::vector<Reservation> doubt;
    ASSERT_TRUE(this->reg->in_doubt(doubt).is_ok());
    ASSERT_EQ(doubt.size(), 1u);
    EXPECT_EQ(doubt[0].capcode, 2001u);
    EXPECT_EQ(doubt[0].host, "bench1");

    int released = 0, doubted = 0;
    ASSERT_TRUE(this->reg->expire_leases(released, doubted).is_ok());
    EXPECT_EQ(released, 1);
    EXPECT_EQ(doubted, 1);
    // A fresh lease is left alone.
    ASSERT_TRUE(this->reg->reserve(2002, kBench2, t).is_ok());
    ASSERT_TRUE(this->reg->expire_leases(released, doubted).is_ok());
    EXPECT_EQ(released + doubted, 0);
    EXPECT_EQ(this->state(2000), "");
    EXPECT_EQ(this->state(2001), kInDoubt);
    EXPECT_EQ(this->state(2002), kReserved);
    // The released capcode is handed out again; the one in doubt never is.
    ASSERT_TRUE(this->reg->reserve(2000, kBench2, t).is_ok());
    EXPECT_EQ(t.capcode, 2000u);
    ASSERT_TRUE(this->reg->reserve(2001, kBench2, t).is_ok());
    EXPECT_EQ(t.capcode, 2003u);
}

TYPED_TEST(CapcodeLife, OnlyTheHolderMayWriteItsCapcode) {
    Taken t;
    ASSERT_TRUE(this->reg->reserve(3000, kBench1, t).is_ok());
    // Not another station, nor a clone of this one with the same host name and process number.
    for (const Holder& other : {kBench2, kClone}) {
        const Status s = this->reg->begin_writing({3000}, other, {3000});
        EXPECT_FALSE(s.is_ok()) << other.station;
        EXPECT_NE(s.message().find("3000"), std::string::npos) << s.message();
        EXPECT_NE(s.message().find("bench1"), std::string::npos) << s.message();
    }
    ASSERT_TRUE(this->reg->begin_writing({3000}, kBench1).is_ok());
    EXPECT_EQ(this->state(3000), kWriting);
    // A reservation that was lost (its lease ran out) is taken again at the gate.
    ASSERT_TRUE(this->reg->begin_writing({3001}, kBench1).is_ok());
    EXPECT_EQ(this->state(3001), kWriting);
    // Nor another board of the same process: the capcode one board gave up and another board
    // took is the second board's, whatever the first one reserved before.
    Holder board1 = kBench1, board2 = kBench1;
    board1.incarnation = board2.incarnation = "boot:ns:42";
    board1.run = "b1";
    board2.run = "b2";
    ASSERT_TRUE(this->reg->reserve(3100, board1, t).is_ok());
    ASSERT_TRUE(this->reg->release(3100, board1).is_ok());
    ASSERT_TRUE(this->reg->reserve(3100, board2, t).is_ok());
    ASSERT_EQ(t.capcode, 3100u);
    EXPECT_FALSE(this->reg->begin_writing({3100}, board1).is_ok());
    EXPECT_EQ(this->state(3100), kReserved);
    ASSERT_TRUE(this->reg->begin_writing({3100}, board2).is_ok());
    // A group capcode is never reserved by a batch.
    ASSERT_TRUE(this->reg->group_add({3002, 3002}).is_ok());
    const Status g = this->reg->reserve(3002, kBench1, t);
    EXPECT_FALSE(g.is_ok());
    EXPECT_NE(g.message().find("group capcode"), std::string::npos) << g.message();
}

TYPED_TEST(CapcodeLife, APersonSettlesAnInDoubtCapcode) {
    for (std::uint32_t c : {4000u, 4001u}) {
        ASSERT_TRUE(this->reg->begin_writing({c}, kBench1).is_ok());
        PagerRecord p = this->pager(c, kFailed, true);
        ASSERT_TRUE(this->reg->record(p, kBench1).is_ok());
        ASSERT_EQ(this->state(c), kInDoubt);
    }
    // Not while its holder may still write it: its lease runs, or its process is known to run.
    const Status early = this->reg->settle({4001, false, "2026-05-02T07:59:00Z", "bob", "desk", ""});
    EXPECT_FALSE(early.is_ok());
    EXPECT_NE(early.message().find("process 111 at station bench1"), std::string::npos)
        << early.message();
    EXPECT_NE(early.message().find("lease runs until"), std::string::npos) << early.message();
    EXPECT_EQ(this->state(4001), kInDoubt);
    this->age_leases();
    const auto running = [](const std::string& owner) { return owner.rfind(kBench1.station, 0) == 0; };
    const Status alive =
        this->reg->settle({4001, false, "2026-05-02T07:59:00Z", "bob", "desk", ""}, running);
    EXPECT_FALSE(alive.is_ok());
    EXPECT_NE(alive.message().find("still running"), std::string::npos) << alive.message();
    // A forced settlement needs a reason.
    Settlement no_reason{4001, false, "2026-05-02T07:59:00Z", "bob", "desk", ""};
    no_reason.forced = true;
    EXPECT_FALSE(this->reg->settle(no_reason, running).is_ok());
    EXPECT_EQ(this->state(4001), kInDoubt);

    ASSERT_TRUE(
        this->reg->settle({4000, true, "2026-05-02T08:00:00Z", "bob", "desk", "pager found"})
            .is_ok());
    ASSERT_TRUE(
        this->reg->settle({4001, false, "2026-05-02T08:01:00Z", "bob", "desk", ""}).is_ok());
    EXPECT_EQ(this->state(4000), kProgrammed);
    EXPECT_EQ(this->state(4001), "");
    Taken t;
    ASSERT_TRUE(this->reg->first_free(4000, t).is_ok());
    EXPECT_EQ(t.capcode, 4001u);
    // Only an in-doubt capcode is settled.
    for (std::uint32_t c : {4000u, 4001u}) {
        const Status s = this->reg->settle({c, false, "2026-05-02T08:02:00Z", "bob", "desk", ""});
        EXPECT_FALSE(s.is_ok()) << c;
        EXPECT_NE(s.message().find("not in doubt"), std::string::npos) << s.message();
    }
    // Overruling a live holder is said in what is kept.
    ASSERT_TRUE(this->reg->begin_writing({4002}, kBench2).is_ok());
    PagerRecord failed = this->pager(4002, kFailed, true);
    ASSERT_TRUE(this->reg->record(failed, kBench2).is_ok());
    Settlement forced{4002, false, "2026-05-02T08:03:00Z", "bob", "desk", "board 2 burnt out"};
    forced.forced = true;
    ASSERT_TRUE(this->reg->settle(forced).is_ok());
    EXPECT_EQ(this->state(4002), "");
    std::vector<Settlement> kept;
    ASSERT_TRUE(this->reg->settlements(kept).is_ok());
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].reason, "forced over process 222 at station bench2: board 2 burnt out");
    EXPECT_EQ(kept[0].capcode, 4000u);
    EXPECT_TRUE(kept[0].programmed);
    EXPECT_EQ(kept[0].user, "bob");
    EXPECT_EQ(kept[0].reason, "pager found");
    EXPECT_FALSE(kept[1].programmed);
}

// A table may name one capcode in two slots, beside group and unreserved capcodes: each is
// settled once, and the pager's record is no clash with itself.
TYPED_TEST(CapcodeLife, APagerNamingACapcodeTwiceIsSettledOnce) {
    ASSERT_TRUE(this->reg->group_add({500, 500}).is_ok());
    Taken t;
    ASSERT_TRUE(this->reg->reserve(3000, kBench1, t).is_ok());
    PagerRecord p = this->pager(3000, kVerified, true);
    p.capcodes[1] = {500, true, false};   // the shop's group capcode
    p.capcodes[2] = {3000, true, false};  // capcode 1 again
    p.capcodes[3] = {4000, true, false};  // individual, never reserved
    std::vector<std::uint32_t> individual;
    ASSERT_TRUE(this->reg->individual(p.capcodes, individual).is_ok());
    EXPECT_EQ(individual, (std::vector<std::uint32_t>{3000, 4000}));
    ASSERT_TRUE(this->reg->begin_writing(individual, kBench1).is_ok());
    const Status s = this->reg->record(p, kBench1);
    EXPECT_TRUE(s.is_ok()) << s.message();
    EXPECT_EQ(this->state(3000), kProgrammed);
    EXPECT_EQ(this->state(4000), kProgrammed);
    EXPECT_EQ(this->state(500), "") << "a group capcode has no row";
}

// Statements sent together stop at the first that fails; the transaction is then rolled back
// whole and the connection serves the next piece of work.
TYPED_TEST(CapcodeLife, StatementsSentTogetherStopAtTheFirstFailure) {
    auto db = this->raw();
    ASSERT_TRUE(db->begin_write().ok());
    const char* insert =
        "INSERT INTO capcodes (capcode, state, station, pid, since) VALUES (?, 'programmed', "
        "'bench1', 1, 0)";
    std::vector<Result> ran;
    const Result r = db->run_all(
        {{insert, {"9100"}}, {insert, {"9100"}}, {insert, {"9101"}}, {"COMMIT", {}}}, &ran);
    EXPECT_EQ(r.failure, Failure::Duplicate) << r.message;
    EXPECT_EQ(ran.size(), 1u) << "only the statement before the failure ran";
    ASSERT_TRUE(db->run("ROLLBACK").ok());
    EXPECT_EQ(this->state(9100), "");
    EXPECT_EQ(this->state(9101), "") << "nothing after the failure ran";
    ASSERT_TRUE(db->begin_write().ok());
    ASSERT_TRUE(db->run_all({{insert, {"9101"}}, {"COMMIT", {}}}).ok());
    EXPECT_EQ(this->state(9101), kProgrammed);
}

TYPED_TEST(CapcodeLife, GroupCapcodesAreDeclaredAndNeverIndividual) {
    ASSERT_TRUE(this->reg->group_add({500, 500}).is_ok());
    ASSERT_TRUE(this->reg->group_add({600, 610}).is_ok());
    ASSERT_TRUE(this->reg->group_remove({605, 605}).is_ok());  // splits the range
    std::vector<GroupRange> groups;
    ASSERT_TRUE(this->reg->groups(groups).is_ok());
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1].first, 600u);
    EXPECT_EQ(groups[1].last, 604u);
    EXPECT_EQ(groups[2].first, 606u);
    EXPECT_EQ(groups[2].last, 610u);

    std::array<CapcodeSlot, 6> slots{};
    slots[0] = {5000, true, false};
    slots[1] = {500, true, false};
    slots[2] = {605, true, false};  // removed from the group: individual again
    slots[3] = {607, true, false};
    slots[4] = {5000, true, false};   // twice in one pager: once
    slots[5] = {6000, false, false};  // switched off
    std::vector<std::uint32_t> individual;
    ASSERT_TRUE(this->reg->individual(slots, individual).is_ok());
    EXPECT_EQ(individual, (std::vector<std::uint32_t>{5000, 605}));

    // A capcode in doubt is not made a group capcode behind a person's back.
    ASSERT_TRUE(this->reg->begin_writing({700}, kBench1).is_ok());
    const Status s = this->reg->group_add({690, 710});
    EXPECT_FALSE(s.is_ok());
    EXPECT_NE(s.message().find("700"), std::string::npos) << s.message();
}

// A batch's shared capcodes must be declared: it stops before the first pager naming one that
// is not.
TYPED_TEST(CapcodeLife, ABatchStopsBeforeAnUndeclaredSharedCapcode) {
    PagerImage image = this->image_with(7000);
    store_capcode(image, 1, 900);
    image[capcode_address(1)] |= 0x80;  // capcode 2 switched on
    ASSERT_TRUE(capcode_enabled(image, 1));
    station::BatchRegister batch(*this->reg, kBench1, false, {true, false});
    std::vector<std::string> notes;
    const Status s = batch.take(image, notes);
    EXPECT_FALSE(s.is_ok());
    EXPECT_NE(s.message().find("qrv47ctl register group add 900"), std::string::npos)
        << s.message();
    EXPECT_EQ(this->state(7000), "") << "nothing reserved";
    ASSERT_TRUE(this->reg->group_add({900, 900}).is_ok());
    ASSERT_TRUE(batch.take(image, notes).is_ok());
    EXPECT_EQ(this->state(7000), kReserved);
}

// One test pager by a single write, then a batch from the same table: never one capcode twice.
TYPED_TEST(CapcodeLife, AWriteThenABatchNeverDuplicates) {
    const PagerImage table = this->image_with(8000);
    std::vector<std::uint32_t> individual;
    ASSERT_TRUE(
        this->reg->individual(station::capcode_slots(table, {false, false}), individual).is_ok());
    ASSERT_EQ(individual, (std::vector<std::uint32_t>{8000}));
    ASSERT_TRUE(this->reg->begin_writing(individual, kBench1).is_ok());
    PagerRecord single = this->pager(8000, kVerified, true, false);
    ASSERT_TRUE(this->reg->record(single, kBench1).is_ok());
    EXPECT_EQ(this->state(8000), kProgrammed);

    PagerImage image = table;
    station::BatchRegister batch(*this->reg, kBench1, false, {true, false});
    std::vector<std::string> notes;
    ASSERT_TRUE(batch.take(image, notes).is_ok());
    EXPECT_EQ(read_capcode_value(image, 0), 8001u);
    ASSERT_EQ(notes.size(), 1u);
}

// A single write of a capcode a verified pager holds, answered Yes: both records stay.
TYPED_TEST(CapcodeLife, ARepeatedSingleWriteKeepsBothRecords) {
    ASSERT_TRUE(this->reg->begin_writing({9000}, kBench1).is_ok());
    PagerRecord first = this->pager(9000, kVerified, true, false);
    ASSERT_TRUE(this->reg->record(first, kBench1).is_ok());
    // Without the operator's Yes the gate refuses.
    EXPECT_FALSE(this->reg->begin_writing({9000}, kBench2).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({9000}, kBench2, {9000}).is_ok());
    PagerRecord second = this->pager(9000, kVerified, true, false);
    second.station = "bench2";
    ASSERT_TRUE(this->reg->record(second, kBench2, {9000}).is_ok());
    Filter f;
    f.capcode = 9000;
    std::vector<PagerRecord> both;
    ASSERT_TRUE(this->reg->find(f, both).is_ok());
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].id, first.id);
    EXPECT_EQ(both[1].id, second.id);
    EXPECT_EQ(this->state(9000), kProgrammed);
    // Two pagers: neither record is written over, and the capcode stays the first's.
    EXPECT_EQ(both[0].overwritten_by, 0);
    std::optional<Reservation> row;
    ASSERT_TRUE(this->reg->row_of(9000, row).is_ok());
    EXPECT_EQ(row->pager, first.id);
}

// A register has an id of its own, kept when it is opened again, and a sequence that grows
// with every change of a capcode's row and with nothing else; a person's trust is kept.
TYPED_TEST(CapcodeLife, TheRegistersIdStaysAndItsSequenceGrowsWithEveryRowChange) {
    RegisterIdentity first;
    ASSERT_TRUE(this->reg->identity(first).is_ok());
    EXPECT_EQ(first.id.size(), 32u);
    EXPECT_EQ(first.id.find_first_not_of("0123456789abcdef"), std::string::npos);
    const auto sequence = [this] {
        RegisterIdentity now;
        EXPECT_TRUE(this->reg->identity(now).is_ok());
        return now.sequence;
    };
    long long last = sequence();
    const auto grew = [&](const char* what) {
        const long long now = sequence();
        EXPECT_GT(now, last) << what;
        last = now;
    };
    Taken t;
    ASSERT_TRUE(this->reg->reserve(9200, kBench1, t).is_ok());
    grew("reserved");
    ASSERT_TRUE(this->reg->begin_writing({9200}, kBench1).is_ok());
    grew("marked writing");
    PagerRecord p = this->pager(9200, kVerified, true);
    ASSERT_TRUE(this->reg->record(p, kBench1).is_ok());
    grew("recorded");
    ASSERT_TRUE(this->reg->reserve(9300, kBench1, t).is_ok());
    ASSERT_TRUE(this->reg->release(9300, kBench1).is_ok());
    grew("released");
    std::vector<PagerRecord> none;
    ASSERT_TRUE(this->reg->find(Filter{}, none).is_ok());
    EXPECT_EQ(sequence(), last) << "a read changes nothing";
    Status error;
    auto again = Register::open(this->location, error);
    ASSERT_TRUE(again) << error.message();
    RegisterIdentity reopened;
    ASSERT_TRUE(again->identity(reopened).is_ok());
    EXPECT_EQ(reopened.id, first.id);
    EXPECT_EQ(reopened.sequence, last);
    RegisterIdentity trusted;
    EXPECT_FALSE(this->reg->trust({"2026-05-01T15:00:00Z", "ann", "bench1", "s", "", "x"}, trusted)
                     .is_ok())
        << "a confirmation needs a reason";
    ASSERT_TRUE(this->reg
                    ->trust({"2026-05-01T15:00:00Z", "ann", "bench1", "s", "restored on purpose",
                             "it went back"},
                            trusted)
                    .is_ok());
    EXPECT_EQ(trusted.id, first.id);
    const Result kept = this->raw()->run(
        "SELECT user_name, reason, remembered, register_sequence FROM trust_confirmations");
    ASSERT_TRUE(kept.ok()) << kept.message;
    ASSERT_EQ(kept.rows.size(), 1u);
    EXPECT_EQ(kept.rows[0][1].value_or(""), "restored on purpose");
    EXPECT_EQ(kept.rows[0][3].value_or(""), std::to_string(last));
}

// The pager that holds a capcode seated again and written with it: its earlier record is
// written over, and the capcode is the new record's.  A write that sent nothing marks nothing.
TYPED_TEST(CapcodeLife, APagerWrittenAgainWithItsCapcodeOverwritesItsRecord) {
    ASSERT_TRUE(this->reg->begin_writing({9100}, kBench1).is_ok());
    PagerRecord first = this->pager(9100, kVerified, true, false);
    ASSERT_TRUE(this->reg->record(first, kBench1).is_ok());
    std::vector<CapcodeUse> uses;
    ASSERT_TRUE(this->reg->seated_pager({9100}, uses).is_ok());
    ASSERT_EQ(uses.size(), 1u);
    PagerRecord declined = this->pager(9100, kFailed, false, false);
    ASSERT_TRUE(this->reg->record(declined, kBench1).is_ok());
    ASSERT_TRUE(this->reg->seated_pager({9100}, uses).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({9100}, kBench1, {9100}).is_ok());
    PagerRecord again = this->pager(9100, kVerified, true, false);
    again.time = "2026-05-02T09:00:00Z";
    ASSERT_TRUE(this->reg->record(again, kBench1, {9100}).is_ok());
    std::vector<PagerRecord> all;
    Filter f;
    f.capcode = 9100;
    ASSERT_TRUE(this->reg->find(f, all).is_ok());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].overwritten_by, again.id);
    EXPECT_EQ(all[0].overwritten_at, again.time);
    EXPECT_EQ(all[1].overwritten_by, 0) << "the declined pager's record is not the seated one";
    EXPECT_EQ(all[2].overwritten_by, 0);
    std::optional<Reservation> row;
    ASSERT_TRUE(this->reg->row_of(9100, row).is_ok());
    EXPECT_EQ(row->pager, again.id);
    std::optional<PagerRecord> holder;
    ASSERT_TRUE(this->reg->holder_of(9100, holder).is_ok());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->id, again.id);
}

// A failed pager's retry in the same batch takes back its capcode; a batch that moves on
// leaves it in doubt.
TYPED_TEST(CapcodeLife, OnlyTheFailedPagersRetryTakesItsCapcodeBack) {
    station::BatchRegister batch(*this->reg, kBench1, false, {true, false});
    PagerImage image = this->image_with(10000);
    std::vector<std::string> notes;
    ASSERT_TRUE(batch.take(image, notes).is_ok());
    ASSERT_TRUE(batch.begin_writing(image).is_ok());
    PagerRecord failed = this->pager(10000, kFailed, true);
    ASSERT_TRUE(batch.settle(failed).is_ok());
    EXPECT_EQ(this->state(10000), kInDoubt);

    image = this->image_with(10000);  // a failed pager does not advance the table
    ASSERT_TRUE(batch.take(image, notes).is_ok());
    EXPECT_EQ(read_capcode_value(image, 0), 10000u);
    EXPECT_TRUE(notes.empty());
    ASSERT_TRUE(batch.begin_writing(image).is_ok());
    PagerRecord again = this->pager(10000, kFailed, true);
    ASSERT_TRUE(batch.settle(again).is_ok());

    // The batch moves on (the operator changed the table): 10000 stays in doubt.
    image = this->image_with(10001);
    ASSERT_TRUE(batch.take(image, notes).is_ok());
    EXPECT_EQ(read_capcode_value(image, 0), 10001u);
    EXPECT_EQ(this->state(10000), kInDoubt);
    image = this->image_with(10000);
    ASSERT_TRUE(batch.take(image, notes).is_ok());
    EXPECT_EQ(read_capcode_value(image, 0), 10002u);
}

// A failed pager's capcode taken back for its retry stays in doubt until the retry's write
// begins: a retry that sends nothing, a decline or the batch's end never frees it.
TYPED_TEST(CapcodeLife, ATakenBackCapcodeStaysInDoubtUntilItsWriteBegins) {
    station::BatchRegister batch(*this->reg, kBench1, false, {true, false});
    std::vector<std::string> notes;
    // A pager fails after its write began; the retry takes its capcode back.
    const auto fail_then_take_back = [&](std::uint32_t capcode) {
        PagerImage image = this->image_with(capcode);
        ASSERT_TRUE(batch.take(image, notes).is_ok());
        ASSERT_TRUE(batch.begin_writing(image).is_ok());
        PagerRecord failed = this->pager(capcode, kFailed, true);
        ASSERT_TRUE(batch.settle(failed).is_ok());
        ASSERT_EQ(this->state(capcode), kInDoubt);
        image = this->image_with(capcode);
        ASSERT_TRUE(batch.take(image, notes).is_ok());
        ASSERT_EQ(read_capcode_value(image, 0), capcode);
        EXPECT_EQ(this->state(capcode), kInDoubt);
    };
    // The batch ends (or is interrupted) before the retry's write.
    fail_then_take_back(12000);
    ASSERT_TRUE(batch.release().is_ok());
    EXPECT_EQ(this->state(12000), kInDoubt);
    Taken t;
    ASSERT_TRUE(this->reg->reserve(12000, kBench2, t).is_ok());
    EXPECT_EQ(t.capcode, 12001u) << "another station got the in-doubt capcode";
    // The retry gets no byte through (nothing sent).
    fail_then_take_back(13000);
    PagerRecord silent = this->pager(13000, kFailed, false);
    ASSERT_TRUE(batch.settle(silent).is_ok());
    EXPECT_EQ(this->state(13000), kInDoubt);
    // The retry's write begins and verifies: the capcode is that pager's.
    fail_then_take_back(14000);
    PagerImage image = this->image_with(14000);
    ASSERT_TRUE(batch.begin_writing(image).is_ok());
    EXPECT_EQ(this->state(14000), kWriting);
    PagerRecord verified = this->pager(14000, kVerified, true);
    ASSERT_TRUE(batch.settle(verified).is_ok());
    EXPECT_EQ(this->state(14000), kProgrammed);
}

// Declaring a group capcode and taking it back never frees a capcode a verified pager holds,
// whether the pager took it as its own before or as the group's meanwhile.
TYPED_TEST(CapcodeLife, AGroupTakenBackLeavesVerifiedPagersTheirCapcodes) {
    Taken t;
    ASSERT_TRUE(this->reg->reserve(3000, kBench1, t).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({3000}, kBench1).is_ok());
    PagerRecord own = this->pager(3000, kVerified, true);
    ASSERT_TRUE(this->reg->record(own, kBench1).is_ok());

    ASSERT_TRUE(this->reg->group_add({3000, 3100}).is_ok());
    PagerRecord member = this->pager(5000, kVerified, true);
    member.capcodes[1] = {3100, true, false};  // the group's capcode, in every pager
    ASSERT_TRUE(this->reg->begin_writing({5000}, kBench1).is_ok());
    ASSERT_TRUE(this->reg->record(member, kBench1).is_ok());
    EXPECT_EQ(this->state(3100), "") << "a group capcode has no row";

    ASSERT_TRUE(this->reg->group_remove({3000, 3100}).is_ok());
    EXPECT_EQ(this->state(3000), kProgrammed);
    EXPECT_EQ(this->state(3100), kProgrammed);
    std::optional<PagerRecord> holder;
    ASSERT_TRUE(this->reg->holder_of(3100, holder).is_ok());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->id, member.id);
    ASSERT_TRUE(this->reg->holder_of(3000, holder).is_ok());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->id, own.id);
    ASSERT_TRUE(this->reg->reserve(3000, kBench2, t).is_ok());
    EXPECT_EQ(t.capcode, 3001u);
    ASSERT_TRUE(this->reg->reserve(3100, kBench2, t).is_ok());
    EXPECT_EQ(t.capcode, 3101u);
}

// A rehearsal at the top says what the real run would do: the third pager finds no capcode.
TYPED_TEST(CapcodeLife, ARehearsalAtTheTopStopsWhereTheRealRunWould) {
    for (bool rehearsal : {true, false}) {
        station::BatchRegister batch(*this->reg, rehearsal ? kBench2 : kBench1, rehearsal,
                                     {true, false});
        PagerImage image = this->image_with(2097150);
        std::vector<std::string> notes;
        Status third;
        for (int n = 1; n <= 3; ++n) {
            third = batch.take(image, notes);
            if (!third) break;
            ASSERT_TRUE(batch.begin_writing(image).is_ok());
            PagerRecord p = this->pager(read_capcode_value(image, 0), kVerified, true);
            ASSERT_TRUE(batch.settle(p).is_ok());
            // The editor's advance stops at the top ("can not be increase!").
            const std::uint32_t c = read_capcode_value(image, 0);
            if (c < kMaxCapcode) store_capcode(image, 0, c + 1);
        }
        EXPECT_FALSE(third.is_ok()) << (rehearsal ? "rehearsal" : "real run");
        EXPECT_NE(third.message().find("no capcode is free"), std::string::npos) << third.message();
    }
}

TYPED_TEST(CapcodeLife, FindStreamsAndStopsWhenAsked) {
    for (std::uint32_t c = 11000; c < 11005; ++c) {
        PagerRecord p = this->pager(c, kVerified, true);
        ASSERT_TRUE(this->reg->record(p, kBench1).is_ok());
    }
    std::vector<std::uint32_t> seen;
    ASSERT_TRUE(this->reg
                    ->find({},
                           [&](const PagerRecord& r) {
                               seen.push_back(r.capcodes[0].value);
                               return seen.size() < 2;
                           })
                    .is_ok());
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{11000, 11001}));
    // A long listing comes in pages: every record once, in order.
    auto db = this->raw();
    ASSERT_TRUE(db->begin_write().ok());
    for (int i = 0; i < 2500; ++i)
        ASSERT_TRUE(db->run("INSERT INTO pagers (time_utc, station, user_name, program, version, "
                            "link, port, table_file, image_sha256, capcode1, capcode2, capcode3, "
                            "capcode4, capcode5, capcode6, enabled, increased, identity, "
                            "outcome, detail, message, backup) VALUES ('t', 's', 'u', 'p', 'v', "
                            "'l', 'p', 't', '', 20000, 0, 0, 0, 0, 0, 1, 1, '', 'failed', '', "
                            "'', '')",
                            {})
                        .ok());
    ASSERT_TRUE(db->run("COMMIT", {}).ok());
    std::int64_t previous = 0;
    int count = 0;
    ASSERT_TRUE(this->reg
                    ->find({},
                           [&](const PagerRecord& r) {
                               EXPECT_GT(r.id, previous);
                               previous = r.id;
                               ++count;
                               return true;
                           })
                    .is_ok());
    EXPECT_EQ(count, 2505);
    // The register is usable after a listing stopped half-way.
    Taken t;
    ASSERT_TRUE(this->reg->reserve(11000, kBench1, t).is_ok());
    EXPECT_EQ(t.capcode, 11005u);
}

// A register made by the first version of the program is brought to this one in place: its
// records stay, and a reservation it left (possibly a write in progress) is in doubt.
TYPED_TEST(CapcodeLife, AVersion1RegisterIsMigratedInPlace) {
    this->reg.reset();
    // Start from an empty database: the tables as version 1 made them.
    auto db = this->raw();
    for (const char* drop :
         {"DROP TABLE IF EXISTS settlements", "DROP TABLE IF EXISTS capcode_groups",
          "DROP TABLE capcodes", "DROP TABLE pagers", "DROP TABLE schema_version"})
        ASSERT_TRUE(db->run(drop).ok()) << drop;
    const std::string key = db->serial_key();
    const std::string v1[] = {
        "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)",
        "CREATE TABLE IF NOT EXISTS pagers (id " + key +
            ", time_utc TEXT NOT NULL, station TEXT NOT NULL, user_name TEXT NOT NULL, "
            "program TEXT NOT NULL, version TEXT NOT NULL, link TEXT NOT NULL, "
            "port TEXT NOT NULL, table_file TEXT NOT NULL, image_sha256 TEXT NOT NULL, "
            "capcode1 BIGINT NOT NULL, capcode2 BIGINT NOT NULL, capcode3 BIGINT NOT NULL, "
            "capcode4 BIGINT NOT NULL, capcode5 BIGINT NOT NULL, capcode6 BIGINT NOT NULL, "
            "enabled INTEGER NOT NULL, increased INTEGER NOT NULL, identity TEXT NOT NULL, "
            "outcome TEXT NOT NULL, detail TEXT NOT NULL, message TEXT NOT NULL, "
            "backup TEXT NOT NULL)",
        "CREATE INDEX IF NOT EXISTS pagers_time ON pagers (time_utc)",
        "CREATE TABLE IF NOT EXISTS capcodes (capcode BIGINT PRIMARY KEY, "
        "state TEXT NOT NULL, station TEXT NOT NULL, pid INTEGER NOT NULL, "
        "since BIGINT NOT NULL, pager BIGINT)",
        "INSERT INTO schema_version (version) VALUES (1)",
        "INSERT INTO pagers (time_utc, station, user_name, program, version, link, port, "
        "table_file, image_sha256, capcode1, capcode2, capcode3, capcode4, capcode5, capcode6, "
        "enabled, increased, identity, outcome, detail, message, backup) VALUES "
        "('2026-01-01T00:00:00Z', 'old', 'ann', 'qrv47ctl', '0.9', 'usb', 'u', 't', 'x', "
        "12000, 1, 2, 3, 4, 5, 1, 1, 'id', 'verified', 'ok', 'Verify Success!', '')",
        "INSERT INTO capcodes VALUES (12000, 'programmed', 'old', 1, 0, 1)",
        "INSERT INTO capcodes VALUES (12001, 'reserved', 'old', 2, 0, NULL)",
    };
    for (const std::string& sql : v1) ASSERT_TRUE(db->run(sql).ok()) << sql;
    db.reset();

    this->reg = this->open();
    ASSERT_TRUE(this->reg);
    EXPECT_EQ(this->state(12000), kProgrammed);
    EXPECT_EQ(this->state(12001), kInDoubt);
    std::optional<PagerRecord> holder;
    ASSERT_TRUE(this->reg->holder_of(12000, holder).is_ok());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->station, "old");
    EXPECT_EQ(holder->job, 0);  // programmed before jobs: none
    EXPECT_EQ(holder->label, "");
    Taken t;
    ASSERT_TRUE(this->reg->reserve(12000, kBench1, t).is_ok());
    EXPECT_EQ(t.capcode, 12002u);
    auto version = this->raw()->run("SELECT MAX(version) FROM schema_version");
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version.rows[0][0].value_or(""), std::to_string(kSchemaVersion));
    // Opened again: nothing is migrated twice.
    EXPECT_TRUE(this->open());
}

// A connection of its own to the test server, for what happens under one connection.
class PostgresBounds : public ::testing::Test {
protected:
    void SetUp() override {
        const char* url = std::getenv("QRV47_TEST_POSTGRES");
        if (!url || !*url) QRV47_NEED_SERVER(std::string("QRV47_TEST_POSTGRES names no server"));
        Status error;
        db = open_postgres(url, error);
        ASSERT_TRUE(db) << error.message();
    }

    std::unique_ptr<Database> db;
};

// A server that stops answering (its process stopped, as a hung machine does) holds a station
// up only until the front end cancels (Ctrl+C) or the deadline passes; the next piece of work
// opens a new connection.
TEST_F(PostgresBounds, AHungServerIsGivenUpAndTheNextCallReconnects) {
    const Result pid = db->run("SELECT pg_backend_pid()", {});
    ASSERT_TRUE(pid.ok() && !pid.rows.empty()) << pid.message;
    const pid_t backend = static_cast<pid_t>(std::stol(pid.rows[0][0].value_or("0")));
    // Only this connection's own server process is stopped; a server elsewhere is skipped.
    if (::kill(backend, SIGSTOP) != 0) GTEST_SKIP() << "the server's process is not reachable here";
    const auto asked = std::chrono::steady_clock::now();
    db->set_cancel_check(
        [&] { return std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(500); });
    const Result hung = db->run("SELECT 1", {});
    const auto waited = std::chrono::steady_clock::now() - asked;
    ::kill(backend, SIGCONT);
    EXPECT_EQ(hung.failure, Failure::Lost) << hung.message;
    EXPECT_NE(hung.message.find("cancelled"), std::string::npos) << hung.message;
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_TRUE(db->lost());
    db->set_cancel_check({});
    const Result again = db->run("SELECT 2", {});
    ASSERT_TRUE(again.ok()) << again.message;
    EXPECT_EQ(again.rows[0][0].value_or(""), "2");
}

// A path to the server that loses prepared statements (a pooler handing each transaction to
// another server process) fails one statement, said; after that statements run unprepared.
TEST_F(PostgresBounds, LostPreparedStatementsFailOnceThenRunUnprepared) {
    const char* const ask = "SELECT CAST(? AS BIGINT) + 1";
    ASSERT_TRUE(db->run(ask, {"1"}).ok());
    ASSERT_TRUE(db->run("DEALLOCATE ALL", {}).ok());  // what such a pooler does to us
    const Result lost = db->run(ask, {"2"});
    EXPECT_FALSE(lost.ok());
    EXPECT_NE(lost.message.find("does not exist"), std::string::npos) << lost.message;
    for (const char* v : {"3", "4"}) {
        const Result r = db->run(ask, {v});
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(r.rows[0][0].value_or(""), std::to_string(std::stoi(v) + 1));
        ASSERT_TRUE(db->run("DEALLOCATE ALL", {}).ok());
    }
}

// The gate's mark is a compare-and-set: a row another station moved after the gate read it
// (PostgreSQL reads each statement's own snapshot, so a sweep and a take can land between the
// gate's read and its write) stops the pager instead of sharing the capcode.
TEST(PostgresFence, AGateMarkLosesToARowMovedAfterItsRead) {
    PostgresEngine engine;
    std::string why;
    const std::string location = engine.create(why);
    if (location.empty()) QRV47_NEED_SERVER(why);
    Status error;
    auto reg = Register::open(location, error);
    ASSERT_TRUE(reg) << error.message();
    auto other = open_postgres(location, error);
    ASSERT_TRUE(other) << error.message();
    auto watcher = open_postgres(location, error);
    ASSERT_TRUE(watcher) << error.message();
    Taken t;
    ASSERT_TRUE(reg->reserve(5000, kBench1, t).is_ok());

    // Another station holds the row locked while it moves it.
    const Result other_pid = other->run("SELECT pg_backend_pid()", {});
    ASSERT_TRUE(other_pid.ok() && !other_pid.rows.empty());
    ASSERT_TRUE(other->run("BEGIN", {}).ok());
    ASSERT_TRUE(other->run("UPDATE capcodes SET since = since WHERE capcode = 5000", {}).ok());
    Status gate;
    std::thread station([&] { gate = reg->begin_writing({5000}, kBench1); });
    // Until the gate's mark waits behind that lock: its read has been made by then.
    bool waiting = false;
    for (int polls = 0; !waiting && polls < 6000; ++polls) {
        const Result r = watcher->run(
            "SELECT count(*) FROM pg_stat_activity WHERE CAST(? AS INTEGER) = ANY "
            "(pg_blocking_pids(pid))",
            {other_pid.rows[0][0]});
        waiting = r.ok() && !r.rows.empty() && r.rows[0][0].value_or("0") != "0";
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The lease ran out under the other station's sweep, and it took the capcode.
    const Result moved = other->run(
        "UPDATE capcodes SET owner = 'bench2-station/222', station = 'bench2' WHERE capcode = "
        "5000",
        {});
    ASSERT_TRUE(other->run("COMMIT", {}).ok());
    station.join();
    ASSERT_TRUE(waiting) << "the gate's mark never waited for the row";
    ASSERT_TRUE(moved.ok()) << moved.message;
    EXPECT_FALSE(gate.is_ok());
    EXPECT_NE(gate.message().find("capcode 5000 was taken or moved by another station"),
              std::string::npos)
        << gate.message();
    std::optional<Reservation> row;
    ASSERT_TRUE(reg->row_of(5000, row).is_ok());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, kReserved) << "the pager would have been written";
    EXPECT_EQ(row->host, "bench2");
}

// A SQLite register another program keeps locked is waited for a stated time, then named with
// what to do.
TEST(SqliteBounds, ABusyRegisterIsWaitedForThenNamed) {
    char tmpl[] = "/tmp/qrv47-busy-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    const std::string file = folder + "/register.sqlite";
    Status error;
    auto reg = Register::open(file, error);
    ASSERT_TRUE(reg) << error.message();
    auto other = open_sqlite(file, error);
    ASSERT_TRUE(other) << error.message();
    ASSERT_TRUE(other->begin_write().ok());  // and never commits
    Taken t;
    const auto asked = std::chrono::steady_clock::now();
    const Status s = reg->reserve(100, kBench1, t);
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_FALSE(s.is_ok());
    EXPECT_NE(s.message().find(file), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("busy for more than 15 seconds"), std::string::npos) << s.message();
    EXPECT_GE(waited, std::chrono::seconds(14));
    EXPECT_LT(waited, std::chrono::seconds(60));
    other.reset();
    std::filesystem::remove_all(folder);
}

TEST(StationIdentity, MadeOnceAndKeptInTheProgramFolder) {
    char tmpl[] = "/tmp/qrv47-station-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    std::string first, second;
    ASSERT_TRUE(station::station_id_in(folder, first).is_ok());
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    ASSERT_TRUE(station::station_id_in(folder, second).is_ok());
    EXPECT_EQ(first, second);
    struct stat st {};
    ASSERT_EQ(::stat((folder + "/station-id").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Another folder (another machine) gets its own.
    char other_tmpl[] = "/tmp/qrv47-station-XXXXXX";
    const std::string other = mkdtemp(other_tmpl);
    ASSERT_TRUE(station::station_id_in(other, second).is_ok());
    EXPECT_NE(first, second);
    // A damaged file is made anew rather than shared.
    std::ofstream(other + "/station-id") << "bench1\n";
    std::string mended;
    ASSERT_TRUE(station::station_id_in(other, mended).is_ok());
    EXPECT_EQ(mended.size(), 32u);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(other);
}

}  // namespace
}  // namespace qrv47::reg
