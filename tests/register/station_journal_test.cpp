// A station's journal: a verified pager whose record cannot reach the register is kept,
// listed, and recorded once the register takes it, never twice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "register/database.h"
#include "register/register.h"
#include "register/station_journal.h"
#include "register_engines.h"

namespace qrv47::reg {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;

const Holder kBench{"5f0c9a55d1c04e0e9f1e1a2b3c4d5e6f", 111, "bench1", "boot/ns/42"};

template <typename Engine>
class Journal : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        Status error;
        reg = Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
        char tmpl[] = "/tmp/qrv47-journal-XXXXXX";
        dir = ::mkdtemp(tmpl);
        journal = std::make_shared<StationJournal>(dir + "/" + kJournalFile);
        reg->set_journal(journal);
        ASSERT_TRUE(reg->group_add({1234, 1234}).is_ok());  // every pager's capcode 3
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    std::unique_ptr<Database> raw() {
        Status error;
        auto db = is_postgres_location(location) ? open_postgres(location, error)
                                                 : open_sqlite(location, error);
        EXPECT_TRUE(db) << error.message();
        return db;
    }

    static PagerRecord pager(std::uint32_t capcode) {
        PagerRecord p;
        p.time = "2026-05-01T14:03:07Z";
        p.station = "bench1";
        p.user = "ann";
        p.program = "qrv47ctl";
        p.image_sha256 = std::string(64, 'a');
        p.capcodes[0] = {capcode, true, true};
        p.capcodes[2] = {1234, true, false};
        p.outcome = kVerified;
        p.detail = "ok";
        // What a journal line must carry whole: its separators and line ends.
        p.message = "Verify Success!\r\n\tsecond line \\ done";
        p.label = "bed 7 \\ east";
        p.job_row = 3;
        return p;
    }

    std::size_t records() {
        std::vector<PagerRecord> all;
        EXPECT_TRUE(reg->find(Filter{}, all).is_ok());
        return all.size();
    }

    Engine engine;
    std::string location, dir;
    std::unique_ptr<Register> reg;
    std::shared_ptr<StationJournal> journal;
};

using Engines = ::testing::Types<SqliteEngine, PostgresEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(Journal, Engines, EngineNames);

// The register cannot take the record (its table is gone for a moment): the verified pager is
// kept, durably and privately, and said; a failed pager is not (its capcode is in doubt in the
// register already).  Once the register takes records again, the next record brings the kept
// one in, and the journal is empty.
TYPED_TEST(Journal, AVerifiedPagerTheRegisterCannotTakeIsKeptAndRecordedLater) {
    ASSERT_TRUE(this->reg->begin_writing({7000}, kBench).is_ok());
    ASSERT_TRUE(this->raw()->run("ALTER TABLE pagers RENAME TO pagers_away").ok());
    PagerRecord p = this->pager(7000);
    const Status failed = this->reg->record(p, kBench);
    ASSERT_FALSE(failed.is_ok());
    EXPECT_NE(failed.message().find("kept in this station's journal"), std::string::npos)
        << failed.message();
    PagerRecord bad = this->pager(7001);
    bad.outcome = kFailed;
    EXPECT_FALSE(this->reg->record(bad, kBench).is_ok());
    struct stat st {};
    ASSERT_EQ(::stat(this->journal->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::vector<JournalEntry> kept;
    ASSERT_TRUE(this->journal->entries(kept).is_ok());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].record.message, p.message);
    EXPECT_EQ(kept[0].record.label, p.label);
    EXPECT_EQ(kept[0].record.job_row, 3);
    EXPECT_EQ(kept[0].record.capcodes[2].value, 1234u);
    EXPECT_FALSE(kept[0].record.capcodes[2].increased);
    EXPECT_EQ(kept[0].holder.incarnation, kBench.incarnation);

    ASSERT_TRUE(this->raw()->run("ALTER TABLE pagers_away RENAME TO pagers").ok());
    ASSERT_TRUE(this->reg->begin_writing({7002}, kBench).is_ok());
    PagerRecord next = this->pager(7002);
    ASSERT_TRUE(this->reg->record(next, kBench).is_ok());
    EXPECT_EQ(this->records(), 2u);
    ASSERT_TRUE(this->journal->entries(kept).is_ok());
    EXPECT_TRUE(kept.empty());
    std::optional<Reservation> row;
    ASSERT_TRUE(this->reg->row_of(7000, row).is_ok());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, kProgrammed);
}

// A kept pager the register took already (the answer to its record was lost) is found, not
// recorded again.
TYPED_TEST(Journal, AKeptPagerTheRegisterHasIsNotRecordedTwice) {
    ASSERT_TRUE(this->reg->begin_writing({7100}, kBench).is_ok());
    PagerRecord p = this->pager(7100);
    ASSERT_TRUE(this->reg->record(p, kBench).is_ok());
    ASSERT_TRUE(
        this->journal->keep({this->pager(7100), kBench, {}, this->reg->place()}).is_ok());
    int recorded = 0;
    ASSERT_TRUE(this->journal->sync(*this->reg, recorded).is_ok());
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(this->records(), 1u);
    std::vector<JournalEntry> kept;
    ASSERT_TRUE(this->journal->entries(kept).is_ok());
    EXPECT_TRUE(kept.empty());
}

// A station's journal is one file for every register the station uses: a pager kept for one
// register is recorded into that one only, never into the next register the station opens.
TYPED_TEST(Journal, APagerKeptForOneRegisterWaitsForThatRegister) {
    char tmpl[] = "/tmp/qrv47-journal-other-XXXXXX";
    const std::string other_dir = ::mkdtemp(tmpl);
    Status error;
    auto other = Register::open(other_dir + "/other.sqlite", error);
    ASSERT_TRUE(other) << error.message();
    other->set_journal(this->journal);
    ASSERT_TRUE(this->journal->keep({this->pager(7200), kBench, {}, this->reg->place()}).is_ok());

    // The other register's own record, and a sync into it, leave the kept pager alone.
    ASSERT_TRUE(other->begin_writing({7300}, kBench).is_ok());
    PagerRecord mine = this->pager(7300);
    ASSERT_TRUE(other->record(mine, kBench).is_ok());
    int recorded = 0;
    ASSERT_TRUE(this->journal->sync(*other, recorded).is_ok());
    EXPECT_EQ(recorded, 0);
    std::vector<PagerRecord> there;
    ASSERT_TRUE(other->find(Filter{}, there).is_ok());
    ASSERT_EQ(there.size(), 1u);
    EXPECT_EQ(there[0].capcodes[0].value, 7300u);
    std::vector<JournalEntry> kept;
    ASSERT_TRUE(this->journal->entries(kept).is_ok());
    ASSERT_EQ(kept.size(), 1u);

    // Its own register takes it.
    ASSERT_TRUE(this->journal->sync(*this->reg, recorded).is_ok());
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(this->records(), 1u);
    ASSERT_TRUE(this->journal->entries(kept).is_ok());
    EXPECT_TRUE(kept.empty());
    other.reset();
    std::filesystem::remove_all(other_dir);
}

}  // namespace
}  // namespace qrv47::reg
