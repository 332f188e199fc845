// Each move of a capcode's row, as the register writes it, on SQLite and PostgreSQL: a move
// the row's state, holder, lease or job does not allow finds no row, and nothing else moves.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "register/capcode_life.h"
#include "register/database.h"
#include "register/register.h"
#include "register_engines.h"

namespace qrv47::reg {
namespace {

using life::Kind;
using life::State;
using testing::PostgresEngine;
using testing::SqliteEngine;

// The caller's own owner, another holder's, and the jobs and pagers the fences name.
const char* const kMine = "5f0c9a55/111";
const char* const kTheirs = "0a1b2c3d/222";
constexpr std::int64_t kTheJob = 7;
constexpr std::int64_t kOtherJob = 8;
constexpr std::int64_t kThePager = 5;
constexpr std::int64_t kOtherPager = 6;

// A capcode's row as the case puts it; State::Free puts none.
struct Row {
    State state = State::Free;
    const char* owner = kMine;
    bool lease_live = true;
    std::int64_t job = 0;  // 0: none
    std::int64_t pager = kThePager;
    std::int64_t replaces = 0;  // the lost record a replacement writes it for; 0: none
};

Row free_row() {
    return {};
}
Row row(State s, const char* owner = kMine, bool lease_live = true, std::int64_t job = 0) {
    // A job's row has no holder.
    return {s, s == State::Job ? "" : owner, lease_live, job, kThePager};
}
Row job_row(std::int64_t job = kTheJob) {
    return row(State::Job, "", true, job);
}
// `r` written by a replacement of the lost record `lost`.
Row replacing(Row r, std::int64_t lost = kThePager) {
    r.replaces = lost;
    return r;
}

// Whose replacement claims the lost record kThePager, when a case has one.
enum class Claim { None, Mine, Theirs, MineButReplaced };

// What the caller read before its move, when it differs from the row now (another station
// moved the row between the read and the write).
struct Read {
    State state;
    const char* owner;
};

// A row as read back: enough to see whether anything moved.
struct Seen {
    std::string state, owner, lease, job, pager, replaces;
    bool operator==(const Seen& o) const {
        return state == o.state && owner == o.owner && lease == o.lease && job == o.job &&
               pager == o.pager && replaces == o.replaces;
    }
};

template <typename Engine>
class CapcodeMoves : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        Status error;
        reg = Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
        db = is_postgres_location(location) ? open_postgres(location, error)
                                            : open_sqlite(location, error);
        ASSERT_TRUE(db) << error.message();
    }

    std::string now() const { return db->now_sql(); }

    // Puts `r` as capcode `c`'s row, its lease ten minutes either side of the database's now.
    Result put(std::uint32_t c, const Row& r) {
        if (r.state == State::Free) return {};
        return db->run(
            "INSERT INTO capcodes (capcode, state, station, pid, since, pager, owner, lease_until, "
            "job, replaces) VALUES (?, ?, 'bench', 1, " +
                now() + ", ?, ?, " + now() + (r.lease_live ? " + 600" : " - 600") + ", ?, ?)",
            {std::to_string(c), std::string(life::name(r.state)), std::to_string(r.pager),
             std::string(r.owner), r.job ? Value(std::to_string(r.job)) : Value(),
             r.replaces ? Value(std::to_string(r.replaces)) : Value()});
    }

    // The lost pager's record kThePager, claimed (or not) by a replacement as `claim` says.
    Result put_claim(Claim claim) {
        if (Result r = db->run("DELETE FROM pagers WHERE id = ?", {std::to_string(kThePager)});
            !r.ok() || claim == Claim::None)
            return r;
        return db->run(
            "INSERT INTO pagers (id, time_utc, station, user_name, program, version, link, port, "
            "table_file, image_sha256, capcode1, capcode2, capcode3, capcode4, capcode5, "
            "capcode6, enabled, increased, identity, outcome, detail, message, backup, "
            "replaced_by, replacement_owner) VALUES (?, 't', 'bench', 'u', 'p', 'v', 'l', 'p', "
            "'t', 'x', 4000, 0, 0, 0, 0, 0, 1, 1, '', 'verified', '', '', '', ?, ?)",
            {std::to_string(kThePager),
             claim == Claim::MineButReplaced ? Value(std::to_string(kOtherPager)) : Value(),
             std::string(claim == Claim::Theirs ? kTheirs : kMine)});
    }

    std::optional<Seen> seen(std::uint32_t c) {
        const Result r = db->run(
            "SELECT state, owner, lease_until, job, pager, replaces FROM capcodes WHERE "
            "capcode = ?",
            {std::to_string(c)});
        EXPECT_TRUE(r.ok()) << r.message;
        if (!r.ok() || r.rows.empty()) return std::nullopt;
        const auto t = [](const Value& v) { return v.value_or("NULL"); };
        return Seen{t(r.rows[0][0]), t(r.rows[0][1]), t(r.rows[0][2]),
                    t(r.rows[0][3]), t(r.rows[0][4]), t(r.rows[0][5])};
    }

    // Runs one statement in a write transaction of its own; the rows it moved, or -1.
    long moved(const Statement& st) {
        if (!db->begin_write().ok()) return -1;
        const Result r = db->run(st.sql, st.values);
        db->run(r.ok() ? "COMMIT" : "ROLLBACK");
        EXPECT_TRUE(r.ok()) << st.sql << ": " << r.message;
        return r.ok() ? static_cast<long>(r.rows.size()) : -1;
    }

    // The statement the register writes for `kind`, aimed at capcode `c` as the caller read it.
    Statement statement(Kind kind, std::uint32_t c, const Read& read) {
        const life::Transition& t = life::transition(kind);
        if (t.fence & life::kNewRow)
            // As the register's inserts are written: nothing where a row exists.
            return {
                "INSERT INTO capcodes (capcode, state, station, pid, since, owner, "
                "lease_until, job) VALUES (?, " +
                    life::new_row_state(kind) + ", 'bench', 1, " + now() + ", ?, 0, ?) " +
                    "ON CONFLICT (capcode) DO NOTHING RETURNING capcode",
                {std::to_string(c), std::string(t.to == State::Job ? "" : kMine),
                 t.to == State::Job ? Value(std::to_string(kTheJob)) : Value()}};
        life::Target target;
        if (!(t.fence & life::kEachRow)) target.capcode = c;
        target.state = life::name(read.state);
        target.owner = read.owner;
        target.holder = kMine;
        target.job = kTheJob;
        target.pager = kThePager;
        target.replaces = kThePager;
        // What the register sets beside the state (a verified row no replacement's any more).
        std::string set = t.to == State::Free                                 ? ""
                          : t.to == State::Job                                ? "owner = ''"
                          : t.to == State::Reserved || t.to == State::Writing ? "owner = ?"
                                                                              : "pager = ?";
        if (t.to == State::Programmed) set += ", replaces = NULL";
        std::vector<Value> values;
        if (set == "owner = ?") values.push_back(std::string(kMine));
        if (set.rfind("pager = ?", 0) == 0) values.push_back(std::string("9"));
        return life::move(kind, now(), target, set, values);
    }

    Engine engine;
    std::string location;
    std::unique_ptr<Register> reg;
    std::unique_ptr<Database> db;
};

using Engines = ::testing::Types<SqliteEngine, PostgresEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(CapcodeMoves, Engines, EngineNames);

// One line per move and per move refused: the row as it is, what the caller read (when another
// station moved it since), whether the statement moves it and what it is afterwards.
TYPED_TEST(CapcodeMoves, EachMoveMovesOnlyWhatItsStateHolderLeaseAndJobAllow) {
    struct Case {
        const char* what;
        Kind kind;
        Row row;
        std::optional<Read> read;  // nullopt: the row as it is
        bool moves;
        State after = State::Free;  // when it moves
        Claim claim = Claim::None;
    };
    const auto moves = [](const char* what, Kind kind, Row r, State after) {
        return Case{what, kind, r, std::nullopt, true, after};
    };
    const auto refused = [](const char* what, Kind kind, Row r) {
        return Case{what, kind, r, std::nullopt, false};
    };
    // Another station moved the row after the caller read it as `read`.
    const auto refused_after_read = [](const char* what, Kind kind, Row r, Read read) {
        return Case{what, kind, r, read, false};
    };
    // A replacement's move, with the lost record claimed as `claim` says.
    const auto under = [](const char* what, Kind kind, Row r, Claim claim, bool moves,
                          State after = State::Free) {
        return Case{what, kind, r, std::nullopt, moves, after, claim};
    };
    const Row reserved_out = row(State::Reserved, kTheirs, false);
    const Row writing_out = row(State::Writing, kTheirs, false);
    const Case cases[] = {
        // A capcode is taken where it has no row, and only there.
        moves("reserve a free capcode", Kind::Reserve, free_row(), State::Reserved),
        refused("reserve over another's reservation", Kind::Reserve, row(State::Reserved, kTheirs)),
        refused("reserve over a programmed capcode", Kind::Reserve, row(State::Programmed)),
        moves("a job holds a free capcode", Kind::JobHold, free_row(), State::Job),
        refused("a job holds a reserved capcode", Kind::JobHold, row(State::Reserved)),
        moves("the gate claims a lost reservation", Kind::MarkWritingClaim, free_row(),
              State::Writing),
        refused("the gate claims over an in-doubt row", Kind::MarkWritingClaim,
                row(State::InDoubt)),
        moves("a verified pager claims its lost row", Kind::VerifiedClaim, free_row(),
              State::Programmed),
        refused("a verified pager claims over another's", Kind::VerifiedClaim,
                row(State::Programmed, kTheirs)),
        moves("a failed pager claims its lost row", Kind::FailedClaim, free_row(), State::InDoubt),
        moves("a group taken back claims a free capcode", Kind::GroupRemoveClaim, free_row(),
              State::Programmed),
        refused("a group taken back claims over a job's", Kind::GroupRemoveClaim, job_row()),
        // A job's capcodes.
        moves("a job's pager takes the job's capcode", Kind::JobTake, job_row(), State::Reserved),
        refused("a job's pager takes a reserved capcode", Kind::JobTake,
                row(State::Reserved, kTheirs)),
        refused("a job's pager takes a programmed capcode", Kind::JobTake, row(State::Programmed)),
        moves("a closed job gives back its untaken capcode", Kind::JobClose, job_row(),
              State::Free),
        refused("a closed job gives back another job's", Kind::JobClose, job_row(kOtherJob)),
        refused("a closed job gives back what its pager took", Kind::JobClose,
                row(State::Reserved, kMine, true, kTheJob)),
        // The holder gives back what it never sent.
        moves("release its own reservation", Kind::Release, row(State::Reserved), State::Free),
        refused("release another's reservation", Kind::Release, row(State::Reserved, kTheirs)),
        refused("release its own row being written", Kind::Release, row(State::Writing)),
        refused("release a job's capcode as free", Kind::Release,
                row(State::Reserved, kMine, true, kTheJob)),
        moves("release its job's capcode to the job", Kind::ReleaseToJob,
              row(State::Reserved, kMine, true, kTheJob), State::Job),
        refused("release another's job capcode", Kind::ReleaseToJob,
                row(State::Reserved, kTheirs, true, kTheJob)),
        refused("release its in-doubt job capcode", Kind::ReleaseToJob,
                row(State::InDoubt, kMine, true, kTheJob)),
        moves("an ended run's reservation", Kind::ReleaseGone, row(State::Reserved), State::Free),
        refused("an ended run's row being written", Kind::ReleaseGone, row(State::Writing)),
        moves("an ended run's job reservation", Kind::ReleaseGoneToJob,
              row(State::Reserved, kMine, true, kTheJob), State::Job),
        refused("an ended run's in-doubt job capcode", Kind::ReleaseGoneToJob,
                row(State::InDoubt, kMine, true, kTheJob)),
        // Any station's sweep, after the lease ran out.
        moves("sweep a reservation whose lease ran out", Kind::SweepReserved, reserved_out,
              State::Free),
        refused("sweep a live reservation", Kind::SweepReserved, row(State::Reserved, kTheirs)),
        refused("sweep a job's reservation as free", Kind::SweepReserved,
                row(State::Reserved, kTheirs, false, kTheJob)),
        moves("sweep a job's reservation to its job", Kind::SweepReservedToJob,
              row(State::Reserved, kTheirs, false, kTheJob), State::Job),
        refused("sweep a live job reservation", Kind::SweepReservedToJob,
                row(State::Reserved, kTheirs, true, kTheJob)),
        moves("sweep a write whose lease ran out", Kind::SweepWriting, writing_out, State::InDoubt),
        refused("sweep a live write", Kind::SweepWriting, row(State::Writing, kTheirs)),
        refused("sweep a programmed row", Kind::SweepWriting,
                row(State::Programmed, kTheirs, false)),
        // The gate marks the holder's own row, as read.
        moves("mark its own reservation", Kind::MarkWriting, row(State::Reserved), State::Writing),
        moves("mark its own in-doubt row (its retry)", Kind::MarkWriting, row(State::InDoubt),
              State::Writing),
        moves("mark its own row again", Kind::MarkWriting, row(State::Writing), State::Writing),
        refused("mark a programmed row", Kind::MarkWriting, row(State::Programmed)),
        refused("mark a job's row", Kind::MarkWriting, job_row()),
        refused("mark another's reservation", Kind::MarkWriting, row(State::Reserved, kTheirs)),
        refused("mark another's in-doubt row without the operator", Kind::MarkWriting,
                row(State::InDoubt, kTheirs)),
        refused_after_read("a sweep and another's take landed after the read", Kind::MarkWriting,
                           row(State::Reserved, kTheirs), {State::Reserved, kMine}),
        refused_after_read("a sweep freed the row after the read", Kind::MarkWriting, free_row(),
                           {State::Reserved, kMine}),
        refused_after_read("a sweep put the write in doubt after the read", Kind::MarkWriting,
                           row(State::InDoubt, kMine, false), {State::Writing, kMine}),
        moves("take over another's in-doubt row", Kind::MarkWritingTakeOver,
              row(State::InDoubt, kTheirs), State::Writing),
        refused("take over another's reservation", Kind::MarkWritingTakeOver,
                row(State::Reserved, kTheirs)),
        refused("take over a programmed row", Kind::MarkWritingTakeOver,
                row(State::Programmed, kTheirs)),
        // A pager's record settles the holder's row.
        moves("a verified pager's row being written", Kind::Verified, row(State::Writing),
              State::Programmed),
        moves("a verified pager's reservation", Kind::Verified, row(State::Reserved),
              State::Programmed),
        refused_after_read("a verified pager's row swept meanwhile", Kind::Verified,
                           row(State::InDoubt, kMine, false), {State::Writing, kMine}),
        refused("a verified pager on a job's row", Kind::Verified, job_row()),
        refused("a verified pager on another's write", Kind::Verified,
                row(State::Writing, kTheirs)),
        moves("a verified pager takes over an in-doubt row", Kind::VerifiedTakeOver,
              row(State::InDoubt, kTheirs), State::Programmed),
        refused("a verified pager takes over a write", Kind::VerifiedTakeOver,
                row(State::Writing, kTheirs)),
        moves("the same pager written again", Kind::VerifiedAgain, row(State::Programmed, kTheirs),
              State::Programmed),
        refused("written again over an in-doubt row", Kind::VerifiedAgain, row(State::InDoubt)),
        moves("a pager never sent a byte", Kind::Unsent, row(State::Reserved), State::Free),
        refused("another's pager never sent a byte", Kind::Unsent, row(State::Reserved, kTheirs)),
        refused("a pager never sent a byte, its row being written", Kind::Unsent,
                row(State::Writing)),
        refused("a job's pager never sent a byte, as free", Kind::Unsent,
                row(State::Reserved, kMine, true, kTheJob)),
        moves("a job's pager never sent a byte", Kind::UnsentToJob,
              row(State::Reserved, kMine, true, kTheJob), State::Job),
        refused("a job's pager that was written, to the job", Kind::UnsentToJob,
                row(State::Writing, kMine, true, kTheJob)),
        moves("a failed write", Kind::Failed, row(State::Writing), State::InDoubt),
        refused("a failed pager on a programmed row", Kind::Failed, row(State::Programmed)),
        refused("a failed pager on another's write", Kind::Failed, row(State::Writing, kTheirs)),
        // A person settles an in-doubt row once its holder is gone, or forced.
        moves("settle a capcode whose holder is gone", Kind::SettleProgrammed,
              row(State::InDoubt, kTheirs, false), State::Programmed),
        moves("settle a write whose lease ran out", Kind::SettleProgrammed, writing_out,
              State::Programmed),
        refused("settle over a live holder", Kind::SettleProgrammed, row(State::InDoubt, kTheirs)),
        refused_after_read("the holder marked its write again after the read",
                           Kind::SettleProgrammed, row(State::Writing, kTheirs),
                           {State::Writing, kTheirs}),
        refused("settle a reservation", Kind::SettleProgrammed,
                row(State::Reserved, kTheirs, false)),
        moves("settle free", Kind::SettleFree, row(State::InDoubt, kTheirs, false), State::Free),
        refused("settle a job's capcode as free", Kind::SettleFree,
                row(State::InDoubt, kTheirs, false, kTheJob)),
        moves("settle a job's capcode to its job", Kind::SettleToJob,
              row(State::InDoubt, kTheirs, false, kTheJob), State::Job),
        moves("force over a live holder", Kind::ForcedProgrammed, row(State::InDoubt, kTheirs),
              State::Programmed),
        refused("force over a live write", Kind::ForcedProgrammed, row(State::Writing, kTheirs)),
        moves("force free", Kind::ForcedFree, row(State::InDoubt, kTheirs), State::Free),
        refused("force free a write", Kind::ForcedFree, row(State::Writing, kTheirs)),
        moves("force a job's capcode to its job", Kind::ForcedToJob,
              row(State::InDoubt, kTheirs, true, kTheJob), State::Job),
        refused("force a reservation to its job", Kind::ForcedToJob,
                row(State::Reserved, kTheirs, true, kTheJob)),
        // A replacement takes the old pager's capcodes.
        moves("the old pager's capcode", Kind::Replace, row(State::Programmed), State::Programmed),
        refused("another pager's capcode", Kind::Replace,
                Row{State::Programmed, kMine, true, 0, kOtherPager}),
        refused("the old pager's in-doubt capcode", Kind::Replace, row(State::InDoubt)),
        // A replacement's gate takes the lost pager's capcode only under its own claim.
        under("the gate takes the lost pager's capcode", Kind::ReplacementGate,
              row(State::Programmed, kTheirs), Claim::Mine, true, State::Writing),
        under("the gate with no claim on the lost record", Kind::ReplacementGate,
              row(State::Programmed, kTheirs), Claim::None, false),
        under("the gate under another replacement's claim", Kind::ReplacementGate,
              row(State::Programmed, kTheirs), Claim::Theirs, false),
        under("the gate on a record replaced already", Kind::ReplacementGate,
              row(State::Programmed, kTheirs), Claim::MineButReplaced, false),
        under("the gate on another pager's capcode", Kind::ReplacementGate,
              Row{State::Programmed, kTheirs, true, 0, kOtherPager}, Claim::Mine, false),
        under("the gate on the lost pager's in-doubt capcode", Kind::ReplacementGate,
              row(State::InDoubt, kTheirs), Claim::Mine, false),
        Case{"the gate after another took the capcode since the read", Kind::ReplacementGate,
             row(State::Programmed, kTheirs), Read{State::Programmed, kMine}, false, State::Free,
             Claim::Mine},
        under("the gate claims the lost pager's capcode with no row", Kind::ReplacementGateClaim,
              free_row(), Claim::Mine, true, State::Writing),
        under("the gate claims over a row", Kind::ReplacementGateClaim, row(State::Programmed),
              Claim::Mine, false),
        // The new pager's record ends its own replacement's rows, and no other.
        moves("a replacement verified", Kind::ReplacementVerified, replacing(row(State::Writing)),
              State::Programmed),
        moves("a replacement verified after its sweep", Kind::ReplacementVerified,
              replacing(row(State::InDoubt, kMine, false)), State::Programmed),
        refused("a replacement verified on a plain write", Kind::ReplacementVerified,
                row(State::Writing)),
        refused("a replacement verified on another's", Kind::ReplacementVerified,
                replacing(row(State::Writing, kTheirs))),
        refused("a replacement verified on another lost record's", Kind::ReplacementVerified,
                replacing(row(State::Writing), kOtherPager)),
        moves("a replacement never sent a byte", Kind::ReplacementNotSent,
              replacing(row(State::Writing)), State::Programmed),
        refused("a replacement never sent a byte, on another's", Kind::ReplacementNotSent,
                replacing(row(State::Writing, kTheirs))),
        refused("a replacement never sent a byte, on a plain write", Kind::ReplacementNotSent,
                row(State::Writing)),
        moves("a replacement failed", Kind::ReplacementFailed, replacing(row(State::Writing)),
              State::InDoubt),
        refused("a replacement failed on a programmed row", Kind::ReplacementFailed,
                row(State::Programmed)),
        // A person gives a replacement's capcode back to the lost record, never frees it.
        moves("settle a replacement's capcode", Kind::SettleReplacement,
              replacing(row(State::InDoubt, kTheirs, false)), State::Programmed),
        moves("settle a replacement's write whose lease ran out", Kind::SettleReplacement,
              replacing(writing_out), State::Programmed),
        refused("settle a replacement's capcode over a live holder", Kind::SettleReplacement,
                replacing(row(State::InDoubt, kTheirs))),
        refused("settle a plain capcode as a replacement's", Kind::SettleReplacement,
                row(State::InDoubt, kTheirs, false)),
        moves("force a replacement's capcode", Kind::ForcedReplacement,
              replacing(row(State::InDoubt, kTheirs)), State::Programmed),
        refused("force a replacement's live write", Kind::ForcedReplacement,
                replacing(row(State::Writing, kTheirs))),
        refused("settle a replacement's capcode free", Kind::SettleFree,
                replacing(row(State::InDoubt, kTheirs, false))),
        refused("settle a replacement's capcode as programmed", Kind::SettleProgrammed,
                replacing(row(State::InDoubt, kTheirs, false))),
        refused("force a replacement's capcode free", Kind::ForcedFree,
                replacing(row(State::InDoubt, kTheirs))),
    };
    constexpr std::uint32_t kCapcode = 4000, kBystander = 4001;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(this->db->run("DELETE FROM capcodes").ok());
        ASSERT_TRUE(this->put_claim(c.claim).ok());
        ASSERT_TRUE(this->put(kCapcode, c.row).ok());
        const bool each_row = life::transition(c.kind).fence & life::kEachRow;
        // A row like it beside it: a move of one capcode leaves it as it is.
        if (!each_row) {
            ASSERT_TRUE(this->put(kBystander, c.row).ok());
        }
        const std::optional<Seen> before = this->seen(kCapcode);
        const std::optional<Seen> bystander = this->seen(kBystander);
        const Read read = c.read ? *c.read : Read{c.row.state, c.row.owner};
        EXPECT_EQ(this->moved(this->statement(c.kind, kCapcode, read)), c.moves ? 1 : 0);
        const std::optional<Seen> after = this->seen(kCapcode);
        if (!c.moves) {
            EXPECT_EQ(after.has_value(), before.has_value());
            if (after && before) {
                EXPECT_TRUE(*after == *before) << "state " << after->state;
            }
        } else if (c.after == State::Free) {
            EXPECT_FALSE(after);
        } else {
            ASSERT_TRUE(after);
            EXPECT_EQ(after->state, life::name(c.after));
            if (c.after == State::Job) {
                EXPECT_EQ(after->owner, "");
            }
        }
        const std::optional<Seen> bystander_after = this->seen(kBystander);
        EXPECT_EQ(bystander_after.has_value(), bystander.has_value());
        if (bystander && bystander_after) {
            EXPECT_TRUE(*bystander == *bystander_after);
        }
    }
}

// Whatever a caller read, a move finds no row in a state its line does not leave from: every
// line, from every state, with its fence otherwise met.
TYPED_TEST(CapcodeMoves, NoLineMovesARowFromAStateItDoesNotList) {
    constexpr std::uint32_t kCapcode = 4100;
    for (const life::Transition& t : life::table()) {
        if (t.fence & life::kNewRow) continue;  // the inserts: only where no row is
        for (State s : life::kAllStates) {
            if (s == State::Free) continue;
            SCOPED_TRACE(std::string(life::name(s)) + " by line " +
                         std::to_string(static_cast<int>(t.kind)));
            ASSERT_TRUE(this->db->run("DELETE FROM capcodes").ok());
            Row r = row(s, kMine, !(t.fence & life::kLeaseOut),
                        (t.fence & (life::kOfJob | life::kJobIs)) || s == State::Job ? kTheJob : 0);
            if ((t.fence & life::kNoJob) && s == State::Job) continue;  // a job's row has a job
            // A replacement's mark, where a row may carry one.
            if ((t.fence & life::kReplacesIs) && (s == State::Writing || s == State::InDoubt))
                r.replaces = kThePager;
            ASSERT_TRUE(this->put_claim(Claim::Mine).ok());
            ASSERT_TRUE(this->put(kCapcode, r).ok());
            const long n = this->moved(this->statement(t.kind, kCapcode, {s, r.owner}));
            EXPECT_EQ(n, (t.from & life::bit(s)) ? 1 : 0);
        }
    }
}

// The table itself: a line per kind, in order; only a replacement's gate leaves a programmed
// row for another state, and only under the lost record's claim; only a person, forced or not,
// frees an in-doubt row or one being written; a replacement's row is never freed.
TEST(CapcodeLifeTable, OnlyAClaimedReplacementLeavesAProgrammedCapcodeAndOnlyAPersonFreesADoubt) {
    for (std::size_t i = 0; i < life::table().size(); ++i)
        EXPECT_EQ(static_cast<std::size_t>(life::table()[i].kind), i);
    using life::By;
    for (By by : {By::Holder, By::Accepted, By::Station, By::Sweep, By::Person, By::Forced,
                  By::Groups, By::Jobs, By::Replaced, By::Replacing}) {
        for (State to : life::kAllStates) {
            if (to != State::Programmed) {
                EXPECT_EQ(life::allowed(State::Programmed, to, by),
                          by == By::Replacing && to == State::Writing)
                    << life::name(to);
            }
            if (to == State::Free || to == State::Job) {
                EXPECT_EQ(life::allowed(State::InDoubt, to, by),
                          by == By::Person || by == By::Forced)
                    << life::name(to);
            }
        }
        // A row being written is in a pager perhaps: none but a person frees it.
        EXPECT_EQ(life::allowed(State::Writing, State::Free, by), by == By::Person);
    }
    for (const life::Transition& t : life::table()) {
        SCOPED_TRACE(t.needs);
        if ((t.from & life::bit(State::Programmed)) && t.to != State::Programmed) {
            EXPECT_TRUE(t.fence & life::kClaimed);
        }
        // A replacement's capcode is a verified record's whichever way it ends.
        if (t.fence & life::kReplacesIs) {
            EXPECT_TRUE(t.to == State::Programmed || t.to == State::InDoubt) << life::name(t.to);
        }
        // The plain settlements leave a replacement's row to its own lines.
        if ((t.by == By::Person || t.by == By::Forced) && !(t.fence & life::kReplacesIs)) {
            EXPECT_TRUE(t.fence & life::kNotReplacing);
        }
    }
    EXPECT_FALSE(life::state_named("free"));
    EXPECT_EQ(life::state_named("in_doubt"), State::InDoubt);
}

// The engine itself refuses a row outside the capcode's life, however it is written.
TYPED_TEST(CapcodeMoves, TheEngineRefusesARowOutsideTheLife) {
    struct Case {
        const char* what;
        const char* sql;
        bool refused;
    };
    const Case cases[] = {
        {"a state the life does not have",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner) VALUES (1, 'free', "
         "'', 0, 0, 'x/1')",
         true},
        {"a job's row held by a process",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner, job) VALUES (2, 'job', "
         "'', 0, 0, 'x/1', 7)",
         true},
        {"a job's row without a job",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner) VALUES (3, 'job', '', "
         "0, 0, '')",
         true},
        {"a reservation without a holder",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner) VALUES (4, "
         "'reserved', '', 0, 0, '')",
         true},
        {"a write without a holder",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner) VALUES (5, "
         "'writing', '', 0, 0, '')",
         true},
        {"a programmed row kept by the group administration",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner) VALUES (6, "
         "'programmed', '', 0, 0, '')",
         false},
        {"an in-doubt row left by an old register",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner) VALUES (7, "
         "'in_doubt', '', 0, 0, '')",
         false},
        {"a replacement's write",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner, pager, replaces) "
         "VALUES (8, 'writing', 'bench', 1, 0, 'x/1', 5, 5)",
         false},
        {"a replacement's in-doubt row",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner, pager, replaces) "
         "VALUES (9, 'in_doubt', 'bench', 1, 0, 'x/1', 6, 5)",
         false},
        {"a replacement's mark on a programmed row",
         "INSERT INTO capcodes (capcode, state, station, pid, since, owner, pager, replaces) "
         "VALUES (10, 'programmed', 'bench', 1, 0, 'x/1', 5, 5)",
         true},
        {"a replacement's mark left on a row verified",
         "UPDATE capcodes SET state = 'programmed' WHERE capcode = 8", true},
        {"a row moved to a state the life does not have",
         "UPDATE capcodes SET state = 'released' WHERE capcode = 6", true},
    };
    for (const Case& c : cases) {
        const Result r = this->db->run(c.sql);
        EXPECT_EQ(!r.ok(), c.refused) << c.what << ": " << r.message;
    }
    // A list naming one capcode twice, whatever wrote it.
    ASSERT_TRUE(
        this->db->run("INSERT INTO job_rows (job, row_no, capcode, edits) VALUES (1, 1, 9, '')")
            .ok());
    EXPECT_FALSE(
        this->db->run("INSERT INTO job_rows (job, row_no, capcode, edits) VALUES (1, 2, 9, '')")
            .ok());
    EXPECT_TRUE(
        this->db->run("INSERT INTO job_rows (job, row_no, capcode, edits) VALUES (2, 1, 9, '')")
            .ok());
}

// The register's own calls, on the rules the table gives them.
const Holder kBench1{"5f0c9a55d1c04e0e9f1e1a2b3c4d5e6f", 111, "bench1"};
const Holder kBench2{"0a1b2c3d4e5f60718293a4b5c6d7e8f9", 222, "bench2"};

PagerRecord pager_with(std::uint32_t capcode, const char* outcome, bool increased = true) {
    PagerRecord p;
    p.time = "2026-05-01T14:03:07Z";
    p.station = "bench1";
    p.image_sha256 = std::string(64, 'a');
    p.capcodes[0] = {capcode, true, increased};
    p.outcome = outcome;
    return p;
}

// Declaring a capcode a group's and taking the group back leaves a capcode a verified pager
// holds taken, however the pager came to hold it; only a capcode no verified pager holds is
// free afterwards.
TYPED_TEST(CapcodeMoves, AGroupDeclaredAndTakenBackNeverFreesAVerifiedPagersCapcode) {
    Register& reg = *this->reg;
    struct Case {
        const char* what;
        std::uint32_t capcode;
        bool held;  // a verified pager holds it afterwards
    };
    const Case cases[] = {
        {"its own capcode, verified", 6000, true},
        {"a job's capcode, verified", 6100, true},
        {"kept by a person's settlement", 6200, true},
        {"the group's, written into a verified pager", 6300, true},
        {"the group's, written into a failed pager", 6400, false},
    };
    // Each capcode comes to be held as its case says.
    Taken t;
    ASSERT_TRUE(reg.reserve(6000, kBench1, t).is_ok());
    ASSERT_TRUE(reg.begin_writing({6000}, kBench1).is_ok());
    PagerRecord own = pager_with(6000, kVerified);
    ASSERT_TRUE(reg.record(own, kBench1).is_ok());

    Job job;
    job.name = "order 17";
    job.block_first = 6100;
    job.block_count = 1;
    std::uint32_t skipped_from = 0;
    ASSERT_TRUE(reg.job_new(job, skipped_from).is_ok());
    ASSERT_EQ(job.block_first, 6100u);
    std::optional<std::uint32_t> taken;
    ASSERT_TRUE(reg.job_take(job.id, kBench1, taken).is_ok());
    ASSERT_EQ(taken, 6100u);
    ASSERT_TRUE(reg.begin_writing({6100}, kBench1).is_ok());
    PagerRecord of_job = pager_with(6100, kVerified);
    of_job.job = job.id;
    ASSERT_TRUE(reg.record(of_job, kBench1).is_ok());

    ASSERT_TRUE(reg.begin_writing({6200}, kBench1).is_ok());
    PagerRecord failed = pager_with(6200, kFailed);
    ASSERT_TRUE(reg.record(failed, kBench1).is_ok());
    ASSERT_TRUE(this->db
                    ->run("UPDATE capcodes SET lease_until = lease_until - 3600 - ? WHERE "
                          "capcode = 6200",
                          {std::to_string(kLeaseSeconds)})
                    .ok());
    ASSERT_TRUE(reg.settle({6200, true, "2026-05-02T08:00:00Z", "bob", "desk", "found"}).is_ok());

    ASSERT_TRUE(reg.group_add({6300, 6400}).is_ok());
    for (auto [capcode, outcome] : {std::pair{6300u, kVerified}, std::pair{6400u, kFailed}}) {
        PagerRecord member = pager_with(capcode + 50, outcome);
        member.capcodes[1] = {capcode, true, false};  // the group's, in every pager
        ASSERT_TRUE(reg.begin_writing({capcode + 50}, kBench1).is_ok());
        ASSERT_TRUE(reg.record(member, kBench1).is_ok());
    }
    ASSERT_TRUE(reg.group_remove({6300, 6400}).is_ok());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.capcode < 6300) {
            ASSERT_TRUE(reg.group_add({c.capcode, c.capcode}).is_ok());
            ASSERT_TRUE(reg.group_remove({c.capcode, c.capcode}).is_ok());
        }
        std::optional<Reservation> row;
        ASSERT_TRUE(reg.row_of(c.capcode, row).is_ok());
        EXPECT_EQ(row ? row->state : "", c.held ? kProgrammed : "");
        ASSERT_TRUE(reg.reserve(c.capcode, kBench2, t).is_ok());
        EXPECT_EQ(t.capcode == c.capcode, !c.held) << "reserved " << t.capcode;
        if (t.capcode == c.capcode) {
            ASSERT_TRUE(reg.release(t.capcode, kBench2).is_ok());
        }
    }
}

// A holder whose lease ran out while it wrote, and which marked its write again (it was alive
// after all), is not settled under it: the row is no longer in doubt.
TYPED_TEST(CapcodeMoves, AWriteMarkedAgainIsNotSettledUnderItsHolder) {
    Register& reg = *this->reg;
    ASSERT_TRUE(reg.begin_writing({7000}, kBench1).is_ok());
    ASSERT_TRUE(this->db
                    ->run("UPDATE capcodes SET lease_until = lease_until - 3600 - ?",
                          {std::to_string(kLeaseSeconds)})
                    .ok());
    std::vector<Reservation> doubt;
    ASSERT_TRUE(reg.in_doubt(doubt).is_ok());
    ASSERT_EQ(doubt.size(), 1u);
    ASSERT_TRUE(reg.begin_writing({7000}, kBench1).is_ok());
    for (bool forced : {false, true}) {
        Settlement s{7000, false, "2026-05-02T08:00:00Z", "bob", "desk", "looks dead"};
        s.forced = forced;
        const Status settled = reg.settle(s);
        EXPECT_FALSE(settled.is_ok()) << "forced " << forced;
        EXPECT_NE(settled.message().find("not in doubt"), std::string::npos) << settled.message();
    }
    std::optional<Reservation> row;
    ASSERT_TRUE(reg.row_of(7000, row).is_ok());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, kWriting);
}

// A register holding a row outside the capcode's life (an edit by hand) is not brought to this
// version: the row is named, and the register stays as it was until a person corrects it.
TYPED_TEST(CapcodeMoves, ARowOutsideTheLifeStopsTheMigrationAndIsNamed) {
    this->reg.reset();
    Database& db = *this->db;
    for (const char* drop :
         {"DROP TABLE IF EXISTS settlements", "DROP TABLE IF EXISTS capcode_groups",
          "DROP TABLE IF EXISTS job_rows", "DROP TABLE IF EXISTS jobs",
          "DROP TABLE IF EXISTS trust_confirmations", "DROP TABLE IF EXISTS register_identity",
          "DROP TABLE capcodes", "DROP TABLE pagers", "DROP TABLE schema_version"})
        ASSERT_TRUE(db.run(drop).ok()) << drop;
    // The tables as the first version made them, with a row of a state no version has.
    const std::string v1[] = {
        "CREATE TABLE schema_version (version INTEGER NOT NULL)",
        "CREATE TABLE pagers (id " + std::string(db.serial_key()) +
            ", time_utc TEXT NOT NULL, station TEXT NOT NULL, user_name TEXT NOT NULL, "
            "program TEXT NOT NULL, version TEXT NOT NULL, link TEXT NOT NULL, "
            "port TEXT NOT NULL, table_file TEXT NOT NULL, image_sha256 TEXT NOT NULL, "
            "capcode1 BIGINT NOT NULL, capcode2 BIGINT NOT NULL, capcode3 BIGINT NOT NULL, "
            "capcode4 BIGINT NOT NULL, capcode5 BIGINT NOT NULL, capcode6 BIGINT NOT NULL, "
            "enabled INTEGER NOT NULL, increased INTEGER NOT NULL, identity TEXT NOT NULL, "
            "outcome TEXT NOT NULL, detail TEXT NOT NULL, message TEXT NOT NULL, "
            "backup TEXT NOT NULL)",
        "CREATE TABLE capcodes (capcode BIGINT PRIMARY KEY, state TEXT NOT NULL, station TEXT "
        "NOT NULL, pid INTEGER NOT NULL, since BIGINT NOT NULL, pager BIGINT)",
        "INSERT INTO schema_version (version) VALUES (1)",
        "INSERT INTO capcodes VALUES (12000, 'programmed', 'old', 1, 0, NULL)",
        "INSERT INTO capcodes VALUES (12001, 'released', 'old', 2, 0, NULL)",
    };
    for (const std::string& sql : v1) ASSERT_TRUE(db.run(sql).ok()) << sql;

    Status error;
    EXPECT_FALSE(Register::open(this->location, error));
    EXPECT_NE(error.message().find("version 6"), std::string::npos) << error.message();
    EXPECT_NE(error.message().find("capcode 12001 (state 'released'"), std::string::npos)
        << error.message();
    const Result kept = db.run("SELECT capcode FROM capcodes ORDER BY capcode");
    ASSERT_TRUE(kept.ok()) << kept.message;
    EXPECT_EQ(kept.rows.size(), 2u);
    const Result version = db.run("SELECT MAX(version) FROM schema_version");
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version.rows[0][0].value_or(""), "1");

    // Corrected, it is brought to this version, its rows kept and checked from then on.
    ASSERT_TRUE(db.run("DELETE FROM capcodes WHERE capcode = 12001").ok());
    this->reg = Register::open(this->location, error);
    ASSERT_TRUE(this->reg) << error.message();
    std::optional<Reservation> row;
    ASSERT_TRUE(this->reg->row_of(12000, row).is_ok());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, kProgrammed);
    EXPECT_FALSE(db.run("UPDATE capcodes SET state = 'released' WHERE capcode = 12000").ok());
}

// A register of the version before the check, holding replacements in progress, is brought to
// this version with every column of its rows kept (SQLite makes the table anew for the check);
// a row outside the life stops it as from any older version.
TYPED_TEST(CapcodeMoves, AVersion5RegisterKeepsItsReplacementsThroughTheCheck) {
    this->reg.reset();
    Database& db = *this->db;
    const std::string v5[] = {
        "DROP TABLE capcodes",
        "DROP INDEX IF EXISTS job_rows_capcode",
        "DELETE FROM schema_version WHERE version > 5",
        "CREATE TABLE capcodes (capcode BIGINT PRIMARY KEY, state TEXT NOT NULL, station TEXT "
        "NOT NULL, pid INTEGER NOT NULL, since BIGINT NOT NULL, pager BIGINT, owner TEXT NOT "
        "NULL DEFAULT '', lease_until BIGINT NOT NULL DEFAULT 0, job BIGINT, replaces BIGINT)",
        "INSERT INTO capcodes VALUES (13000, 'programmed', 'old', 1, 0, 1, '', 0, NULL, NULL)",
        "INSERT INTO capcodes VALUES (13001, 'writing', 'bench', 2, 0, 1, 'x/2', 99, NULL, 1)",
        "INSERT INTO capcodes VALUES (13002, 'in_doubt', 'bench', 2, 0, 2, 'x/2', 99, NULL, 1)",
        "INSERT INTO capcodes VALUES (13003, 'job', 'bench', 2, 0, NULL, '', 0, 4, NULL)",
        // A replacement's mark left on a verified row: no version made one.
        "INSERT INTO capcodes VALUES (13004, 'programmed', 'bench', 2, 0, 3, '', 0, NULL, 1)",
    };
    for (const std::string& sql : v5) ASSERT_TRUE(db.run(sql).ok()) << sql;

    Status error;
    EXPECT_FALSE(Register::open(this->location, error));
    EXPECT_NE(error.message().find("version 6"), std::string::npos) << error.message();
    EXPECT_NE(error.message().find("capcode 13004 (state 'programmed'"), std::string::npos)
        << error.message();
    const Result version = db.run("SELECT MAX(version) FROM schema_version");
    ASSERT_TRUE(version.ok());
    EXPECT_EQ(version.rows[0][0].value_or(""), "5");

    ASSERT_TRUE(db.run("UPDATE capcodes SET replaces = NULL WHERE capcode = 13004").ok());
    this->reg = Register::open(this->location, error);
    ASSERT_TRUE(this->reg) << error.message();
    struct Kept {
        std::uint32_t capcode;
        const char* state;
        std::int64_t pager, replaces;
    };
    for (const Kept& k : {Kept{13000, kProgrammed, 1, 0}, Kept{13001, kWriting, 1, 1},
                          Kept{13002, kInDoubt, 2, 1}, Kept{13004, kProgrammed, 3, 0}}) {
        SCOPED_TRACE(k.capcode);
        std::optional<Reservation> row;
        ASSERT_TRUE(this->reg->row_of(k.capcode, row).is_ok());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->state, k.state);
        EXPECT_EQ(row->pager, k.pager);
        EXPECT_EQ(row->replaces, k.replaces);
    }
    const Result job = db.run("SELECT state, job FROM capcodes WHERE capcode = 13003");
    ASSERT_TRUE(job.ok() && job.rows.size() == 1) << job.message;
    EXPECT_EQ(job.rows[0][1].value_or(""), "4");
    // Checked from now on, and brought to this version once.
    EXPECT_FALSE(db.run("UPDATE capcodes SET state = 'programmed' WHERE capcode = 13001").ok());
    const Result now_at = db.run("SELECT MAX(version) FROM schema_version");
    ASSERT_TRUE(now_at.ok());
    EXPECT_EQ(now_at.rows[0][0].value_or(""), std::to_string(kSchemaVersion));
    this->reg.reset();
    EXPECT_TRUE(Register::open(this->location, error)) << error.message();
    const Result again = db.run("SELECT COUNT(*) FROM schema_version WHERE version = 6");
    ASSERT_TRUE(again.ok());
    EXPECT_EQ(again.rows[0][0].value_or(""), "1");
}

}  // namespace
}  // namespace qrv47::reg
