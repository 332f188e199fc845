// A lost pager's replacement in the register, the same on SQLite and PostgreSQL: the gate
// claims the lost pager's record and its capcodes in one commit, one replacement at a time, and
// the new pager's record ends the replacement by what reached it.
#include <gtest/gtest.h>

#include "register/database.h"
#include "register/register.h"
#include "register_engines.h"

namespace qrv47::reg {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;

const Holder kBench1{"5f0c9a55d1c04e0e9f1e1a2b3c4d5e6f", 111, "bench1"};
const Holder kBench2{"0a1b2c3d4e5f60718293a4b5c6d7e8f9", 222, "bench2"};
const Holder kBench3{"00112233445566778899aabbccddeeff", 333, "bench3"};

template <typename Engine>
class Replacement : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        Status error;
        reg = Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
    }

    static PagerRecord pager(std::uint32_t capcode, const char* outcome, bool sent) {
        PagerRecord p;
        p.time = "2026-05-01T14:03:07Z";
        p.station = "bench1";
        p.link = "usb";
        if (sent) p.image_sha256 = std::string(64, 'a');
        p.capcodes[0] = {capcode, true, false};
        p.outcome = outcome;
        p.detail = std::string(outcome) == kVerified ? "ok" : "write-error";
        return p;
    }

    // A verified pager holding `capcode`, programmed by bench3: the one that gets lost.
    std::int64_t lost_pager(std::uint32_t capcode) {
        EXPECT_TRUE(reg->begin_writing({capcode}, kBench3).is_ok());
        PagerRecord p = pager(capcode, kVerified, true);
        EXPECT_TRUE(reg->record(p, kBench3).is_ok());
        return p.id;
    }

    // The new pager's record, as the replacement's write ended.
    PagerRecord replacement(std::uint32_t capcode, std::int64_t old, const char* outcome, bool sent,
                            const Holder& by = kBench1) {
        PagerRecord p = pager(capcode, outcome, sent);
        p.replaces = old;
        p.replace_reason = "lost on site";
        EXPECT_TRUE(reg->record(p, by).is_ok());
        return p;
    }

    PagerRecord record(std::int64_t id) {
        std::vector<PagerRecord> all;
        EXPECT_TRUE(reg->find(Filter{}, all).is_ok());
        for (const PagerRecord& p : all)
            if (p.id == id) return p;
        ADD_FAILURE() << "no record " << id;
        return {};
    }

    Reservation row(std::uint32_t capcode) {
        std::optional<Reservation> r;
        EXPECT_TRUE(reg->row_of(capcode, r).is_ok());
        return r.value_or(Reservation{});
    }

    // Every lease ran out an hour ago, on the database's clock.
    void age_leases() {
        Status error;
        auto db = is_postgres_location(location) ? open_postgres(location, error)
                                                 : open_sqlite(location, error);
        ASSERT_TRUE(db) << error.message();
        ASSERT_TRUE(db->run("UPDATE capcodes SET lease_until = lease_until - 3600 - ?",
                            {std::to_string(kLeaseSeconds)})
                        .ok());
        ASSERT_TRUE(db->run("UPDATE pagers SET replacement_until = replacement_until - 3600 - ?",
                            {std::to_string(kLeaseSeconds)})
                        .ok());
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
TYPED_TEST_SUITE(Replacement, Engines, EngineNames);

// Two stations replace one pager at once: the second is refused at its gate, before any byte,
// told who replaces it and since when; once the first verified, the pager was replaced.
TYPED_TEST(Replacement, OnePagerIsReplacedByOneStationAtATime) {
    const std::int64_t old = this->lost_pager(3000);
    ASSERT_TRUE(this->reg->begin_replacing(old, {3000}, kBench1).is_ok());
    EXPECT_EQ(this->row(3000).state, kWriting);
    EXPECT_EQ(this->row(3000).host, "bench1");
    EXPECT_EQ(this->row(3000).replaces, old);
    const PagerRecord marked = this->record(old);
    EXPECT_EQ(marked.replacement_host, "bench1");
    EXPECT_EQ(marked.replacement_pid, 111);
    EXPECT_NE(being_replaced_words(marked).find("being replaced by process 111 at station bench1 "
                                                "since " +
                                                utc_text(marked.replacement_since)),
              std::string::npos);

    const Status second = this->reg->begin_replacing(old, {3000}, kBench2);
    ASSERT_FALSE(second.is_ok());
    EXPECT_NE(second.message().find("is being replaced already, by process 111 at station bench1 "
                                    "since " +
                                    utc_text(marked.replacement_since)),
              std::string::npos)
        << second.message();
    EXPECT_EQ(this->row(3000).host, "bench1") << "the refused gate moved nothing";

    const PagerRecord now = this->replacement(3000, old, kVerified, true);
    const PagerRecord lost = this->record(old);
    EXPECT_EQ(lost.replaced_by, now.id);
    EXPECT_EQ(lost.replace_reason, "lost on site");
    EXPECT_EQ(being_replaced_words(lost), "");
    EXPECT_EQ(this->record(now.id).replaces, old);
    EXPECT_EQ(this->row(3000).state, kProgrammed);
    EXPECT_EQ(this->row(3000).pager, now.id);
    EXPECT_EQ(this->row(3000).replaces, 0);
    std::optional<PagerRecord> holder;
    ASSERT_TRUE(this->reg->holder_of(3000, holder).is_ok());
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->id, now.id);

    const Status late = this->reg->begin_replacing(old, {3000}, kBench2);
    ASSERT_FALSE(late.is_ok());
    EXPECT_NE(late.message().find("was replaced already, by record " + std::to_string(now.id)),
              std::string::npos)
        << late.message();
}

// How the new pager's write ended decides the lost pager's record and the capcode.
TYPED_TEST(Replacement, TheNewPagersRecordEndsTheReplacement) {
    struct Case {
        const char* what;
        const char* outcome;
        bool sent;
        bool replaced;      // the old record is marked replaced by the new
        const char* state;  // the capcode's row afterwards
        bool old_holds;     // the row names the old record (else the new one)
        bool mark_stays;    // the old record still says it is being replaced
    };
    const Case cases[] = {
        {"verified", kVerified, true, true, kProgrammed, false, false},
        {"failed before its first byte", kFailed, false, false, kProgrammed, true, false},
        {"failed after its write began", kFailed, true, false, kInDoubt, false, true},
        {"interrupted while writing", kInterrupted, true, false, kInDoubt, false, true},
    };
    std::uint32_t capcode = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t old = this->lost_pager(capcode);
        ASSERT_TRUE(this->reg->begin_replacing(old, {capcode}, kBench1).is_ok());
        const PagerRecord now = this->replacement(capcode, old, c.outcome, c.sent);
        const PagerRecord lost = this->record(old);
        EXPECT_EQ(lost.replaced_by, c.replaced ? now.id : 0);
        EXPECT_EQ(this->record(now.id).replaces, c.replaced ? old : 0);
        EXPECT_EQ(this->row(capcode).state, c.state);
        EXPECT_EQ(this->row(capcode).pager, c.old_holds ? old : now.id);
        EXPECT_EQ(this->row(capcode).replaces, c.mark_stays ? old : 0);
        EXPECT_EQ(!being_replaced_words(lost).empty(), c.mark_stays);
        // The lost pager may be replaced again only once nothing of this one is in doubt.
        EXPECT_EQ(this->reg->begin_replacing(old, {capcode}, kBench2).is_ok(),
                  !c.replaced && !c.mark_stays);
        capcode += 10;
    }
}

// A replacement killed after its gate: once its lease runs out, the capcodes are in doubt,
// naming the lost pager's record and the run that wrote them, and the lost pager says it is
// being replaced until a person settles them; then it may be replaced again.
TYPED_TEST(Replacement, AKilledReplacementIsInDoubtUntilAPersonSettlesIt) {
    const std::int64_t old = this->lost_pager(5000);
    ASSERT_TRUE(this->reg->begin_replacing(old, {5000}, kBench1).is_ok());
    this->age_leases();
    int released = 0, doubted = 0;
    ASSERT_TRUE(this->reg->expire_leases(released, doubted).is_ok());
    EXPECT_EQ(doubted, 1);
    std::vector<Reservation> rows;
    ASSERT_TRUE(this->reg->in_doubt(rows).is_ok());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].capcode, 5000u);
    EXPECT_EQ(rows[0].pager, old);
    EXPECT_EQ(rows[0].replaces, old);
    EXPECT_EQ(rows[0].host, "bench1");
    EXPECT_EQ(rows[0].pid, 111);
    EXPECT_NE(being_replaced_words(this->record(old)), "");

    const Status refused = this->reg->begin_replacing(old, {5000}, kBench2);
    ASSERT_FALSE(refused.is_ok());
    EXPECT_NE(refused.message().find("being replaced already, by process 111 at station bench1"),
              std::string::npos)
        << refused.message();

    Settlement settled;
    settled.capcode = 5000;
    settled.programmed = false;
    settled.time = "2026-05-02T09:00:00Z";
    settled.user = "ann";
    settled.reason = "the spare was never seated";
    ASSERT_TRUE(this->reg->settle(settled).is_ok());
    // The lost pager's verified record holds it again, whichever way it was settled.
    EXPECT_EQ(this->row(5000).state, kProgrammed);
    EXPECT_EQ(this->row(5000).pager, old);
    EXPECT_EQ(being_replaced_words(this->record(old)), "");
    ASSERT_TRUE(this->reg->begin_replacing(old, {5000}, kBench2).is_ok());
    const PagerRecord now = this->replacement(5000, old, kVerified, true, kBench2);
    EXPECT_EQ(this->record(old).replaced_by, now.id);
}

}  // namespace
}  // namespace qrv47::reg
