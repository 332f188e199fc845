// The register's rules, the same on SQLite and PostgreSQL: one suite typed over both engines.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "image/capcode.h"
#include "image/default_tables.h"
#include "register/database.h"
#include "register/register.h"
#include "register/sha256.h"
#include "register_engines.h"
#include "station/register_batch.h"
#include "station/register_location.h"

namespace qrv47::reg {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;

constexpr std::time_t kNow = 1'800'000'000;

template <typename Engine>
class RegisterRules : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        reg = open();
        // Capcode 2 of every pager here is the shop's group capcode.
        ASSERT_TRUE(reg && reg->group_add({500, 500}).is_ok());
    }

    std::unique_ptr<Register> open() {
        Status error;
        auto r = Register::open(location, error);
        EXPECT_TRUE(r) << error.message();
        return r;
    }

    // A pager as a batch records it: capcode 1 individual, capcode 2 a shared group capcode.
    static PagerRecord pager(std::uint32_t individual, const char* outcome = kVerified,
                             const std::string& station = "bench1") {
        PagerRecord p;
        p.time = utc_text(kNow);
        p.station = station;
        p.user = "ann";
        p.program = "qrv47ctl";
        p.version = "1.0";
        p.link = "usb";
        p.port = "/dev/ttyUSB0";
        p.table = "/srv/site.tbl";
        p.image_sha256 = std::string(64, 'a');
        p.capcodes[0] = {individual, true, true};
        p.capcodes[1] = {500, true, false};
        p.identity = "QRV47V1.0 1.23";
        p.outcome = outcome;
        p.detail = std::string(outcome) == kVerified ? "ok" : "write-error";
        p.message = "Verify Success!";
        return p;
    }

    // Reserves from `wanted` and records the pager with `outcome`; the capcode it got.
    std::uint32_t program(std::uint32_t wanted, const char* outcome = kVerified,
                          const Holder& who = {"bench1", 111}) {
        Taken t;
        EXPECT_TRUE(reg->reserve(wanted, who, t).is_ok());
        PagerRecord p = pager(t.capcode, outcome, who.station);
        // A pager that failed here was declined at its checks: no byte was sent.
        if (std::string(outcome) != kVerified) p.image_sha256.clear();
        const Status s = reg->record(p, who);
        EXPECT_TRUE(s.is_ok()) << s.message();
        return t.capcode;
    }

    std::vector<Reservation> reservations() {
        std::vector<Reservation> r;
        EXPECT_TRUE(reg->reservations(r).is_ok());
        return r;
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
TYPED_TEST_SUITE(RegisterRules, Engines, EngineNames);

TYPED_TEST(RegisterRules, ARecordComesBackWithEveryField) {
    PagerRecord p = this->pager(1000);
    p.message = "quote \" and, comma";
    p.capcodes[5] = {2097151, false, false};
    p.job = 7;
    p.job_row = 12;
    p.label = "SN 0042";
    ASSERT_TRUE(this->reg->record(p, {"bench1", 1}).is_ok());
    EXPECT_GT(p.id, 0);
    std::vector<PagerRecord> found;
    ASSERT_TRUE(this->reg->find({}, found).is_ok());
    ASSERT_EQ(found.size(), 1u);
    const PagerRecord& f = found[0];
    EXPECT_EQ(f.id, p.id);
    for (auto field :
         {&PagerRecord::time, &PagerRecord::station, &PagerRecord::user, &PagerRecord::program,
          &PagerRecord::version, &PagerRecord::link, &PagerRecord::port, &PagerRecord::table,
          &PagerRecord::image_sha256, &PagerRecord::identity, &PagerRecord::outcome,
          &PagerRecord::detail, &PagerRecord::message, &PagerRecord::backup, &PagerRecord::label})
        EXPECT_EQ(f.*field, p.*field);
    EXPECT_EQ(f.job, 7);
    EXPECT_EQ(f.job_row, 12);
    for (int s = 0; s < 6; ++s) {
        EXPECT_EQ(f.capcodes[s].value, p.capcodes[s].value) << s;
        EXPECT_EQ(f.capcodes[s].enabled, p.capcodes[s].enabled) << s;
        EXPECT_EQ(f.capcodes[s].increased, p.capcodes[s].increased) << s;
    }
    // A second program on the same register finds the schema in place.
    auto again = this->open();
    ASSERT_TRUE(again);
    ASSERT_TRUE(again->find({}, found).is_ok());
    EXPECT_EQ(found.size(), 1u);
}

// The register keeps one line of UTF-8 in each text a person gave: a label, a job's name or
// customer, a reason that is not (PostgreSQL refuses the bytes, SQLite would cut at a NUL) is
// refused before any statement, on both engines alike, and nothing of the register moves.
TYPED_TEST(RegisterRules, TextThatIsNotOneLineOfUtf8IsRefusedBeforeAnyStatement) {
    const Holder who{"bench1", 1};
    Taken t;
    ASSERT_TRUE(this->reg->reserve(1000, who, t).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({t.capcode}, who).is_ok());
    const std::string bad[] = {"\xFF\xFE", std::string("SN") + '\0' + "42", "SN\r42", "SN\x1B[2J"};
    for (const std::string& value : bad) {
        SCOPED_TRACE(value);
        PagerRecord p = this->pager(t.capcode);
        p.label = value;
        const Status recorded = this->reg->record(p, who);
        EXPECT_FALSE(recorded.is_ok());
        EXPECT_NE(recorded.message().find("in the label"), std::string::npos) << recorded.message();
        Job job;
        job.name = "ward-" + value;
        job.table_data.assign(kImageSize, '\0');
        job.block_first = 4000;
        job.block_count = 2;
        std::uint32_t skipped = 0;
        EXPECT_NE(this->reg->job_new(job, skipped).message().find("in the job's name"),
                  std::string::npos);
        job.name = "ward";
        job.customer = value;
        EXPECT_NE(this->reg->job_new(job, skipped).message().find("in the customer"),
                  std::string::npos);
        Settlement settle{t.capcode, false, utc_text(kNow), "ann", "bench1", value};
        EXPECT_NE(this->reg->settle(settle).message().find("in the reason"), std::string::npos);
    }
    std::vector<PagerRecord> records;
    ASSERT_TRUE(this->reg->find({}, records).is_ok());
    EXPECT_TRUE(records.empty());
    std::vector<Job> jobs;
    ASSERT_TRUE(this->reg->jobs(jobs).is_ok());
    EXPECT_TRUE(jobs.empty());
    std::optional<Reservation> row;
    ASSERT_TRUE(this->reg->row_of(t.capcode, row).is_ok());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, kWriting);  // still the pager's, as the write left it
    std::vector<Settlement> settled;
    ASSERT_TRUE(this->reg->settlements(settled).is_ok());
    EXPECT_TRUE(settled.empty());
    // The label as it was meant settles the pager.
    PagerRecord p = this->pager(t.capcode);
    p.label = "SN 42 \xC3\xA4";
    ASSERT_TRUE(this->reg->record(p, who).is_ok());
    ASSERT_TRUE(this->reg->row_of(t.capcode, row).is_ok());
    EXPECT_EQ(row->state, kProgrammed);
}

// What the program names itself (the table's path, the port, what the pager said) may hold
// any bytes a file name can: the verified pager is recorded all the same, on both engines,
// with such a text kept as a person reads it.
TYPED_TEST(RegisterRules, APathThatIsNotUtf8StillRecordsTheVerifiedPager) {
    const Holder who{"bench1", 1};
    Taken t;
    ASSERT_TRUE(this->reg->reserve(1000, who, t).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({t.capcode}, who).is_ok());
    PagerRecord p = this->pager(t.capcode);
    p.table = "/srv/tables/st\xE9 ward.tbl";
    p.port = std::string("/dev/ttyUSB") + '\0' + "0";
    p.message = "ok\nverified \xC3\xA4";
    const Status recorded = this->reg->record(p, who);
    ASSERT_TRUE(recorded.is_ok()) << recorded.message();
    std::vector<PagerRecord> records;
    ASSERT_TRUE(this->reg->find({}, records).is_ok());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].table, "/srv/tables/st\\xE9 ward.tbl");
    EXPECT_EQ(records[0].port, "/dev/ttyUSB\\x000");
    EXPECT_EQ(records[0].message, "ok\nverified \xC3\xA4") << "UTF-8 text is kept as it is";
    std::optional<Reservation> row;
    ASSERT_TRUE(this->reg->row_of(t.capcode, row).is_ok());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, kProgrammed);
}

TYPED_TEST(RegisterRules, ProgrammedAndReservedCapcodesArePassedOver) {
    for (int i = 0; i < 5; ++i) EXPECT_EQ(this->program(1000), 1000u + i);
    // Another station holds 1006 while its pager is being programmed.
    Taken other;
    ASSERT_TRUE(this->reg->reserve(1006, {"bench2", 222}, other).is_ok());
    Taken t;
    ASSERT_TRUE(this->reg->first_free(1000, t).is_ok());
    EXPECT_EQ(t.capcode, 1005u);
    EXPECT_EQ(t.skipped_from, 1000u);
    std::string note;
    ASSERT_TRUE(station::skip_note(*this->reg, t, note).is_ok());
    EXPECT_EQ(note, "capcodes 1000\u20131004 are already programmed; continuing at 1005");
    EXPECT_EQ(this->program(1005), 1005u);
    EXPECT_EQ(this->program(1005), 1007u);
    // The note names what holds each capcode: "programmed" only where a pager holds it.
    const Holder bench1{"bench1", 111};
    Taken doubted;
    ASSERT_TRUE(this->reg->reserve(1100, bench1, doubted).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({1100}, bench1, {}).is_ok());
    PagerRecord failed = this->pager(1100, kFailed, bench1.station);
    ASSERT_TRUE(this->reg->record(failed, bench1).is_ok());
    EXPECT_EQ(this->program(1101), 1101u);
    ASSERT_TRUE(this->reg->reserve(1102, {"bench2", 222}, other).is_ok());
    ASSERT_TRUE(this->reg->first_free(1100, t).is_ok());
    ASSERT_TRUE(station::skip_note(*this->reg, t, note).is_ok());
    EXPECT_EQ(note,
              "capcode 1100 is in doubt (qrv47ctl register --in-doubt), capcode 1101 is already "
              "programmed, capcode 1102 is being programmed at another station; continuing at "
              "1103");
    // The group capcode 500 every pager shares is never handed out or checked.
    ASSERT_TRUE(this->reg->first_free(500, t).is_ok());
    EXPECT_EQ(t.capcode, 500u);
}

TYPED_TEST(RegisterRules, APagerNeverSentAByteGivesItsCapcodeBack) {
    EXPECT_EQ(this->program(2000, kFailed), 2000u);
    EXPECT_EQ(this->program(2000, kInterrupted), 2000u);
    EXPECT_TRUE(this->reservations().empty());
    EXPECT_EQ(this->program(2000), 2000u);
    EXPECT_EQ(this->program(2000), 2001u);
    std::vector<PagerRecord> all;
    ASSERT_TRUE(this->reg->find({}, all).is_ok());
    EXPECT_EQ(all.size(), 4u);  // every pager recorded, whatever became of it
}

TYPED_TEST(RegisterRules, AStationsEndedRunGivesBackOnlyWhatItNeverSent) {
    Register& r = *this->reg;
    const Holder self{"bench1", 100, "", "now"};
    const Holder ended{"bench1", 111, "", "then"};
    const Holder ended_writing{"bench1", 112, "", "then"};
    const Holder other_station{"bench2", 111, "", "then"};
    Taken t;
    ASSERT_TRUE(r.reserve(3000, ended, t).is_ok());  // nothing sent: given back
    ASSERT_TRUE(r.reserve(3000, ended_writing, t).is_ok());
    ASSERT_TRUE(r.begin_writing({t.capcode}, ended_writing, {}).is_ok());  // bytes may be out
    ASSERT_TRUE(r.reserve(3000, other_station, t).is_ok());  // not this station's to judge
    ASSERT_TRUE(r.reserve(3000, self, t).is_ok());           // this run's own
    std::vector<std::string> asked;
    int released = -1;
    ASSERT_TRUE(r.release_gone(
                     self,
                     [&](const std::string& owner) {
                         asked.push_back(owner);
                         return true;
                     },
                     released)
                    .is_ok());
    EXPECT_EQ(released, 1);
    EXPECT_EQ(asked, std::vector<std::string>{"bench1/111/then"});
    std::set<std::uint32_t> left;
    for (const Reservation& row : this->reservations()) left.insert(row.capcode);
    EXPECT_EQ(left, (std::set<std::uint32_t>{3001, 3002, 3003}));
    ASSERT_TRUE(r.first_free(3000, t).is_ok());
    EXPECT_EQ(t.capcode, 3000u);
}

TYPED_TEST(RegisterRules, OnlyAnIndividualCapcodeHasAHolder) {
    this->program(3000);
    std::optional<PagerRecord> holder;
    ASSERT_TRUE(this->reg->holder_of(3000, holder).is_ok());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->station, "bench1");
    EXPECT_EQ(holder->time, utc_text(kNow));
    const std::string question = station::earlier_pager_question(3000, *holder);
    EXPECT_NE(question.find(utc_text(kNow).substr(0, 10)), std::string::npos) << question;
    EXPECT_NE(question.find("bench1"), std::string::npos) << question;
    ASSERT_TRUE(this->reg->holder_of(500, holder).is_ok());  // the shared group capcode
    EXPECT_FALSE(holder);
    this->program(3001, kFailed);
    ASSERT_TRUE(this->reg->holder_of(3001, holder).is_ok());
    EXPECT_FALSE(holder);
}

// What a pager on the board holds, looked up before its write: a verified pager's capcode
// with its record, one in doubt with its station; not a group capcode (even one a test pager
// held before the shop declared it), a capcode another station is writing now, a failed
// pager's capcode that was never sent, or one the register does not know.
TYPED_TEST(RegisterRules, WhatAReturnedPagerHoldsIsFoundInOneLookup) {
    this->program(3000);
    this->program(600);
    ASSERT_TRUE(this->reg->group_add({600, 600}).is_ok());
    this->program(3001, kFailed);
    const Holder other{"bench9-id", 9, "bench9"};
    ASSERT_TRUE(this->reg->begin_writing({3100}, other).is_ok());
    PagerRecord failed = this->pager(3100, kFailed, "bench9");
    ASSERT_TRUE(this->reg->record(failed, other).is_ok());
    ASSERT_TRUE(this->reg->begin_writing({3200}, other).is_ok());

    std::vector<CapcodeUse> uses;
    ASSERT_TRUE(this->reg->uses_of({3300, 3200, 3100, 3001, 3000, 600, 500}, uses).is_ok());
    ASSERT_EQ(uses.size(), 2u);
    EXPECT_EQ(uses[0].capcode, 3000u);
    EXPECT_EQ(uses[0].state, kProgrammed);
    ASSERT_TRUE(uses[0].pager);
    EXPECT_EQ(uses[0].pager->station, "bench1");
    EXPECT_EQ(uses[0].pager->outcome, kVerified);
    EXPECT_EQ(uses[1].capcode, 3100u);
    EXPECT_EQ(uses[1].state, kInDoubt);
    EXPECT_FALSE(uses[1].pager);
    EXPECT_EQ(uses[1].host, "bench9");
    EXPECT_TRUE(this->reg->uses_of({}, uses).is_ok());
    EXPECT_TRUE(uses.empty());
}

TYPED_TEST(RegisterRules, RacingStationsNeverShareACapcode) {
    constexpr int kStations = 4, kEach = 15;
    std::vector<std::vector<std::uint32_t>> got(kStations);
    std::vector<std::thread> threads;
    for (int s = 0; s < kStations; ++s)
        threads.emplace_back([&, s] {
            Status error;
            auto r = Register::open(this->location, error);  // a connection of its own
            ASSERT_TRUE(r) << error.message();
            const Holder who{"bench" + std::to_string(s), 1000 + s};
            std::uint32_t next = 4000;  // every station starts from the same table
            for (int i = 0; i < kEach; ++i) {
                Taken t;
                const Status st = r->reserve(next, who, t);
                ASSERT_TRUE(st.is_ok()) << st.message();
                PagerRecord p = RegisterRules<TypeParam>::pager(t.capcode, kVerified, who.station);
                ASSERT_TRUE(r->record(p, who).is_ok());
                got[s].push_back(t.capcode);
                next = t.capcode + 1;
            }
        });
    for (auto& t : threads) t.join();
    std::set<std::uint32_t> all;
    for (const auto& g : got) all.insert(g.begin(), g.end());
    EXPECT_EQ(all.size(), std::size_t(kStations * kEach));  // none given twice
    EXPECT_EQ(*all.begin(), 4000u);
    EXPECT_EQ(*all.rbegin(), 4000u + kStations * kEach - 1);  // none skipped
    EXPECT_TRUE(this->reservations().empty());
}

TYPED_TEST(RegisterRules, AVerifiedPagerWhoseReservationWasLostStillClaimsItsCapcode) {
    Taken t;
    ASSERT_TRUE(this->reg->reserve(6000, {"bench1", 1}, t).is_ok());
    ASSERT_TRUE(this->reg->release(6000, {"bench1", 1}).is_ok());  // as the time-out does
    PagerRecord p = this->pager(6000);
    ASSERT_TRUE(this->reg->record(p, {"bench1", 1}).is_ok());
    ASSERT_TRUE(this->reg->first_free(6000, t).is_ok());
    EXPECT_EQ(t.capcode, 6001u);
    // Had another pager taken it meanwhile, the record says so instead of passing silently.
    PagerRecord twice = this->pager(6000);
    const Status s = this->reg->record(twice, {"bench2", 2});
    EXPECT_FALSE(s.is_ok());
    EXPECT_NE(s.message().find("6000"), std::string::npos) << s.message();
}

TYPED_TEST(RegisterRules, FiltersSelectByCapcodeTimeStationAndOutcome) {
    PagerRecord a = this->pager(7000);
    PagerRecord b = this->pager(7001, kFailed, "bench2");
    b.time = "2030-01-02T03:04:05Z";
    PagerRecord c = this->pager(7002);
    c.capcodes[2] = {7000, false, false};  // switched off: that pager never received it
    for (PagerRecord* p : {&a, &b, &c}) ASSERT_TRUE(this->reg->record(*p, {"x", 1}).is_ok());
    auto ids = [&](const Filter& f) {
        std::vector<PagerRecord> found;
        EXPECT_TRUE(this->reg->find(f, found).is_ok());
        std::vector<std::int64_t> out;
        for (const PagerRecord& r : found) out.push_back(r.id);
        return out;
    };
    Filter f;
    f.capcode = 7000;
    EXPECT_EQ(ids(f), (std::vector<std::int64_t>{a.id}));
    f = {};
    f.since = "2030-01-02";
    EXPECT_EQ(ids(f), (std::vector<std::int64_t>{b.id}));
    // A date as the end of a range takes in its whole day; a time ends at that second.
    f = {};
    f.until = "2030-01-02";
    EXPECT_EQ(ids(f), (std::vector<std::int64_t>{a.id, b.id, c.id}));
    f.until = "2030-01-01";
    EXPECT_EQ(ids(f), (std::vector<std::int64_t>{a.id, c.id}));
    f.since = "2030-01-02";
    f.until = "2030-01-02T03:04:04Z";
    EXPECT_EQ(ids(f), (std::vector<std::int64_t>{}));
    f.until = "2030-01-02T03:04:05Z";
    EXPECT_EQ(ids(f), (std::vector<std::int64_t>{b.id}));
    f = {};
    f.station = "bench2";
    EXPECT_EQ(ids(f), (std::vector<std::int64_t>{b.id}));
    f = {};
    f.outcome = kVerified;
    EXPECT_EQ(ids(f), (std::vector<std::int64_t>{a.id, c.id}));
}

TYPED_TEST(RegisterRules, ARehearsalLeavesTheRegisterAsItWas) {
    this->program(8000);
    PagerImage image = assemble_default_image(default_tables());
    store_capcode(image, 0, 8000);
    station::BatchRegister rehearsal(*this->reg, {"bench1", 1}, true, {true, false});
    std::vector<std::string> notes;
    ASSERT_TRUE(rehearsal.take(image, notes).is_ok());
    EXPECT_EQ(read_capcode_value(image, 0), 8001u);  // where the batch would continue
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "capcode 8000 is already programmed; continuing at 8001");
    PagerRecord p = this->pager(8001);
    ASSERT_TRUE(rehearsal.settle(p).is_ok());
    std::vector<PagerRecord> all;
    ASSERT_TRUE(this->reg->find({}, all).is_ok());
    EXPECT_EQ(all.size(), 1u);
    EXPECT_TRUE(this->reservations().empty());
}

TYPED_TEST(RegisterRules, ABatchTornDownMidWayLeavesNothingReserved) {
    PagerImage image = assemble_default_image(default_tables());
    store_capcode(image, 0, 9000);
    store_capcode(image, 1, 9500);
    {
        station::BatchRegister batch(*this->reg, {"bench1", 1}, false, {true, true});
        std::vector<std::string> notes;
        ASSERT_TRUE(batch.take(image, notes).is_ok());
        EXPECT_EQ(this->reservations().size(), 2u);
    }
    EXPECT_TRUE(this->reservations().empty());
}

TYPED_TEST(RegisterRules, ANewerSchemaIsRefusedWithAClearMessage) {
    Status error;
    std::unique_ptr<Database> db = reg::is_postgres_location(this->location)
                                       ? open_postgres(this->location, error)
                                       : open_sqlite(this->location, error);
    ASSERT_TRUE(db) << error.message();
    ASSERT_TRUE(db->run("INSERT INTO schema_version (version) VALUES (?)",
                        {std::to_string(kSchemaVersion + 1)})
                    .ok());
    auto refused = Register::open(this->location, error);
    EXPECT_FALSE(refused);
    EXPECT_NE(error.message().find("schema version " + std::to_string(kSchemaVersion + 1)),
              std::string::npos)
        << error.message();
    EXPECT_NE(error.message().find("update qrv47"), std::string::npos) << error.message();
}

TEST(RegisterValues, Sha256MatchesTheStandardVectors) {
    const std::string abc = "abc";
    EXPECT_EQ(sha256_hex(reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(nullptr, 0),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // Two blocks of padding: 56 bytes.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(sha256_hex(reinterpret_cast<const std::uint8_t*>(two.data()), two.size()),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

// Days of the calendar only: the text is compared with the register's times as it stands, so
// a month 13 would find nothing and a February 30 stand for March.
TEST(RegisterValues, SinceTakesADateOrARegisterTime) {
    for (const char* good : {"2026-05-01", "2026-05-01T14:03:07Z", "2024-02-29", "2000-02-29",
                             "2026-12-31", "2026-01-01T00:00:00Z", "2026-05-01T23:59:59Z"})
        EXPECT_TRUE(valid_since(good)) << good;
    for (const char* bad :
         {"", "2026-5-01", "01.05.2026", "2026-05-01 14:03", "2026-05-01'--", "2026-13-01",
          "2026-00-01", "2026-01-32", "2026-01-00", "2026-02-30", "2025-02-29", "1900-02-29",
          "2026-06-31", "0000-01-01", "2026-05-01T24:00:00Z", "2026-05-01T12:60:00Z",
          "2026-05-01T12:00:60Z", "2026-02-30T10:00:00Z"})
        EXPECT_FALSE(valid_since(bad)) << bad;
}

// --register, then QRV47_REGISTER, then the settings file's register=, then the program
// folder's own file.
TEST(RegisterValues, TheFirstLocationGivenWins) {
    char tmpl[] = "/tmp/qrv47-location-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    const char* saved = std::getenv("QRV47_REGISTER");
    const std::string kept = saved ? saved : "";
    unsetenv("QRV47_REGISTER");
    auto location = [&](const std::string& option) {
        std::string found;
        const Status s = station::register_location(option, folder, found);
        EXPECT_TRUE(s) << s.message();
        return found;
    };
    EXPECT_EQ(location(""), folder + "/register.sqlite");
    std::ofstream(folder + "/settings") << "# the shop's register\n"
                                        << "batch.confirm-each-good-pager=no\n"
                                        << "register=  postgresql://qrv47@db/qrv47  \n";
    EXPECT_EQ(location(""), "postgresql://qrv47@db/qrv47");
    setenv("QRV47_REGISTER", "/srv/env.sqlite", 1);
    EXPECT_EQ(location(""), "/srv/env.sqlite");
    EXPECT_EQ(location("/srv/option.sqlite"), "/srv/option.sqlite");
    if (saved)
        setenv("QRV47_REGISTER", kept.c_str(), 1);
    else
        unsetenv("QRV47_REGISTER");
    std::filesystem::remove_all(folder);
}

// Stations (or a gang's boards) open a register that does not exist yet all at once: each
// connection makes the fresh file WAL, which needs it alone for a moment, and SQLite answers
// that without waiting; none may fail with "database is locked".  Processes, as stations are,
// released together, many rounds, so that they meet.
TEST(RegisterValues, ConnectionsOpeningAFreshSqliteFileAtOnceAllSucceed) {
    char tmpl[] = "/tmp/qrv47-first-open-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    constexpr int kRounds = 30, kStations = 6;
    for (int round = 0; round < kRounds; ++round) {
        const std::string file = folder + "/register-" + std::to_string(round) + ".sqlite";
        int go[2];
        ASSERT_EQ(::pipe(go), 0);
        std::vector<pid_t> stations;
        for (int k = 0; k < kStations; ++k) {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::close(go[1]);
                char c;
                (void)::read(go[0], &c, 1);  // returns at the parent's close: all start at once
                Status error;
                const bool opened = static_cast<bool>(Register::open(file, error));
                if (!opened) std::fprintf(stderr, "%s\n", error.message().c_str());
                ::_exit(opened ? 0 : 1);
            }
            stations.push_back(pid);
        }
        ::close(go[0]);
        ::close(go[1]);
        for (const pid_t pid : stations) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
        }
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qrv47::reg
