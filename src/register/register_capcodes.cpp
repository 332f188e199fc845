// The life of an individual capcode's row: reserved, writing, programmed, in doubt, released;
// leases on the database's clock; a person's settlement; the shop's group capcodes.
#include <algorithm>
#include <chrono>
#include <thread>

#include "common/text_check.h"
#include "register/capcode_life.h"
#include "register/database.h"
#include "register/register.h"
#include "register/register_sql.h"

namespace qrv47::reg {

namespace {

using life::Kind;
using life::Target;
using sql::kHighestCapcode;
using sql::number;
using sql::owner_of;
using sql::str;
using sql::text;

// A reservation that loses a race is tried again with the next free value; this many losses
// in a row means something else is wrong.
constexpr int kAttempts = 200;

bool contains(const std::vector<std::uint32_t>& v, std::uint32_t c) {
    return std::find(v.begin(), v.end(), c) != v.end();
}

// The first capcode at or above `wanted` without a row, in one query: `wanted` itself, or the
// first row whose next value has none.  Rows past `wanted` are walked in key order and the walk
// stops at the first gap.
const char* const kFirstFree =
    "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM capcodes WHERE capcode = ?) "
    "THEN CAST(? AS BIGINT) ELSE (SELECT c.capcode + 1 FROM capcodes c WHERE c.capcode >= ? "
    "AND NOT EXISTS (SELECT 1 FROM capcodes d WHERE d.capcode = c.capcode + 1) "
    "ORDER BY c.capcode LIMIT 1) END";

// The first free capcode and whether it is a group capcode, in one query.
const std::string kFirstFreeAndGroup =
    std::string(
        "SELECT free, CASE WHEN EXISTS (SELECT 1 FROM capcode_groups WHERE "
        "first_capcode <= free AND last_capcode >= free) THEN 1 ELSE 0 END FROM (") +
    kFirstFree + " AS free) AS f";

const char* const kRowColumns = "capcode, state, station, pid, since, pager, replaces";

std::string placeholders(std::size_t n) {
    std::string list;
    for (std::size_t i = 0; i < n; ++i) list += i ? ", ?" : "?";
    return list;
}

// The rows of `capcodes` (state, owner, station, job, pager, the record a replacement writes
// it for), in one query by the key.
Statement rows_of_capcodes(const std::vector<std::uint32_t>& capcodes) {
    Statement st{
        "SELECT capcode, state, owner, station, job, pager, replaces FROM capcodes WHERE "
        "capcode IN (" +
            placeholders(capcodes.size()) + ")",
        {}};
    for (std::uint32_t c : capcodes) st.values.push_back(str(c));
    return st;
}

const Row* row_for(const Result& rows, std::uint32_t capcode) {
    for (const Row& r : rows.rows)
        if (number(r[0]) == capcode) return &r;
    return nullptr;
}

// The group ranges holding any of `capcodes`, in one query.
Statement groups_holding(const std::vector<std::uint32_t>& capcodes) {
    Statement st{"SELECT first_capcode, last_capcode FROM capcode_groups WHERE ", {}};
    for (std::size_t i = 0; i < capcodes.size(); ++i) {
        st.sql += i ? " OR (first_capcode <= ? AND last_capcode >= ?)"
                    : "(first_capcode <= ? AND last_capcode >= ?)";
        st.values.push_back(str(capcodes[i]));
        st.values.push_back(str(capcodes[i]));
    }
    return st;
}

bool in_ranges(const Result& ranges, std::uint32_t capcode) {
    for (const Row& r : ranges.rows)
        if (number(r[0]) <= capcode && capcode <= number(r[1])) return true;
    return false;
}

// A pager's enabled capcodes, once each, in slot order; `increased`: whether any slot holding
// it is one the batch increases (such a capcode is the pager's own, never a group's).
struct PagerCapcode {
    std::uint32_t value;
    bool increased;
};

std::vector<PagerCapcode> enabled_once(const std::array<CapcodeSlot, 6>& slots) {
    std::vector<PagerCapcode> out;
    for (const CapcodeSlot& s : slots) {
        if (!s.enabled) continue;
        auto it = std::find_if(out.begin(), out.end(),
                               [&](const PagerCapcode& p) { return p.value == s.value; });
        if (it == out.end())
            out.push_back({s.value, s.increased});
        else
            it->increased = it->increased || s.increased;
    }
    return out;
}

std::vector<std::uint32_t> maybe_group(const std::vector<PagerCapcode>& capcodes) {
    std::vector<std::uint32_t> out;
    for (const PagerCapcode& c : capcodes)
        if (!c.increased) out.push_back(c.value);
    return out;
}

Reservation row_of_result(const Row& r) {
    return {static_cast<std::uint32_t>(number(r[0])),
            text(r[1]),
            text(r[2]),
            static_cast<int>(number(r[3])),
            static_cast<std::time_t>(number(r[4])),
            number(r[5]),
            number(r[6])};
}

std::string state_words(const std::string& state) {
    if (state == kReserved) return "reserved for a pager being programmed";
    if (state == kWriting) return "being written into a pager";
    if (state == kInDoubt) return "in doubt (a write of it may have reached a pager)";
    if (state == kForJob) return "held for a job's pagers";
    return "programmed into a pager";
}

}  // namespace

std::vector<Statement> Register::sweep_statements() const {
    // A job's capcode goes back to its job, any other is free again; a row being written
    // whose lease ran out may be in a pager.
    return {
        life::move(Kind::SweepReservedToJob, now(), {}, "owner = ''"),
        life::move(Kind::SweepReserved, now(), {}),
        life::move(Kind::SweepWriting, now(), {}),
    };
}

Status Register::sweep(int& released, int& doubted) {
    std::vector<Result> got;
    if (Result r = db_->run_all(sweep_statements(), &got); !r.ok())
        return fail("end old reservations", r);
    released = static_cast<int>(got[0].rows.size() + got[1].rows.size());
    doubted = static_cast<int>(got[2].rows.size());
    return Status::ok();
}

Status Register::expire_leases(int& released, int& doubted) {
    Limit limit(*this);
    released = doubted = 0;
    if (Result r = db_->begin_write(); !r.ok()) return fail("end old reservations", r);
    if (Status s = sweep(released, doubted); !s) return s;
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail("end old reservations", r);
    return Status::ok();
}

Status Register::release_gone(const Holder& self,
                              const std::function<bool(const std::string&)>& gone, int& released) {
    Limit limit(*this);
    released = 0;
    const std::string what = "release the reservations of this station's ended runs";
    const std::string prefix = self.station + "/";
    const Result owners = db_->run(
        "SELECT DISTINCT owner FROM capcodes WHERE state = 'reserved' AND substr(owner, 1, ?) = ?",
        {str(static_cast<long long>(prefix.size())), prefix});
    if (!owners.ok()) return fail(what, owners);
    const std::string mine = owner_of(self);
    for (const auto& row : owners.rows) {
        const std::string owner = text(row[0]);
        if (owner == mine || !gone(owner)) continue;
        // Losing this in a power cut costs nothing: the rows stay reserved until their lease.
        if (Result r = db_->begin_write(false); !r.ok()) return fail(what, r);
        const Target theirs{std::nullopt, "", "", owner};
        const Statement to_job = life::move(Kind::ReleaseGoneToJob, now(), theirs, "owner = ''");
        const Result j = db_->run(to_job.sql, to_job.values);
        if (!j.ok()) return fail(what, j);
        const Statement free = life::move(Kind::ReleaseGone, now(), theirs);
        const Result d = db_->run(free.sql, free.values);
        if (!d.ok()) return fail(what, d);
        if (Result r = db_->run("COMMIT"); !r.ok()) return fail(what, r);
        released += static_cast<int>(j.rows.size() + d.rows.size());
    }
    return Status::ok();
}

Status Register::reserve(std::uint32_t wanted, const Holder& holder, Taken& taken) {
    // A second try after a lost answer may leave the first try's reservation to its lease.
    return again_while_lost([&](bool) { return reserve_once(wanted, holder, taken); });
}

Status Register::reserve_once(std::uint32_t wanted, const Holder& holder, Taken& taken) {
    // Old leases end first, so the capcodes they free are found now, not passed over; then
    // the first free capcode is taken unless it is a group's or another station took it
    // since this statement looked.  All of it, with the commit, in one exchange.
    std::vector<Statement> steps = sweep_statements();
    steps.push_back(
        {"INSERT INTO capcodes (capcode, state, station, pid, since, owner, lease_until) "
         "SELECT free, " +
             life::new_row_state(Kind::Reserve) + ", CAST(? AS TEXT), CAST(? AS BIGINT), " + now() +
             ", CAST(? AS TEXT), " + lease() + " FROM (" + kFirstFree +
             " AS free) AS f WHERE free <= ? AND NOT EXISTS (SELECT 1 FROM capcode_groups WHERE "
             "first_capcode <= free AND last_capcode >= free) "
             "ON CONFLICT (capcode) DO NOTHING RETURNING capcode",
         {holder.host, str(holder.pid), owner_of(holder), str(wanted), str(wanted), str(wanted),
          str(kHighestCapcode)}});
    steps.push_back({"COMMIT", {}});
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // A reservation lost in a power cut costs nothing: no byte went with it.  The mark
        // before the write and the record are the commits that wait for the disk.
        // A busy register has already been waited for (SQLite's busy time-out, PostgreSQL's
        // lock time-out): said now, not tried again for minutes.
        if (Result r = db_->begin_write(false); !r.ok()) return fail("reserve a capcode", r);
        std::vector<Result> got;
        if (Result r = db_->run_all(steps, &got); !r.ok()) {
            if (!r.serialization) return fail("reserve a capcode", r);
            db_->run("ROLLBACK");
            continue;
        }
        const Result& ins = got[got.size() - 2];
        if (!ins.rows.empty()) {
            taken = {static_cast<std::uint32_t>(number(ins.rows[0][0])), wanted};
            return Status::ok();
        }
        // Nothing taken: say why, or look again when another station was quicker.
        const Result t = db_->run(kFirstFreeAndGroup, {str(wanted), str(wanted), str(wanted)});
        if (!t.ok() || t.rows.empty()) return fail("reserve a capcode", t);
        const long long free = number(t.rows[0][0]);
        if (free > kHighestCapcode)
            return Status::error("no capcode is free from " + str(wanted) + " up to " +
                                 str(kHighestCapcode) + " in the register");
        if (number(t.rows[0][1]) != 0)
            return Status::error("capcode " + str(free) +
                                 " is a group capcode in the register (qrv47ctl register group "
                                 "list); a batch increases individual capcodes only");
        std::this_thread::sleep_for(std::chrono::milliseconds(attempt % 5));
    }
    return Status::error("the register (" + db_->describe() + ") stayed too busy to reserve a " +
                         "capcode");
}

Status Register::first_free(std::uint32_t wanted, Taken& taken) {
    Limit limit(*this);
    const Result t = db_->run(kFirstFree, {str(wanted), str(wanted), str(wanted)});
    if (!t.ok() || t.rows.empty()) return fail("be read", t);
    const long long free = number(t.rows[0][0]);
    taken = {static_cast<std::uint32_t>(std::min<long long>(free, kHighestCapcode + 1LL)), wanted};
    return Status::ok();
}

Status Register::release(std::uint32_t capcode, const Holder& holder) {
    Limit limit(*this);
    // Nothing to give back (a lease that ran out, a release said twice) is no failure.
    const Target mine{capcode, "", "", owner_of(holder)};
    const Statement to_job = life::move(Kind::ReleaseToJob, now(), mine, "owner = ''");
    const Result j = db_->run(to_job.sql, to_job.values);
    if (!j.ok()) return fail("release capcode " + str(capcode), j);
    const Statement free = life::move(Kind::Release, now(), mine);
    const Result d = db_->run(free.sql, free.values);
    return d.ok() ? Status::ok() : fail("release capcode " + str(capcode), d);
}

Status Register::reclaim(std::uint32_t capcode, const Holder& holder, bool& reclaimed) {
    Limit limit(*this);
    // The row stays in doubt: only the gate's mark moves it on (to being written), so a retry
    // that sends nothing, a decline, an interrupt or the batch's end leaves it where it was.
    // Taking it back as a reservation would let a release free a capcode a pager may hold.
    const Result u = db_->run(
        "SELECT capcode FROM capcodes WHERE capcode = ? AND state = 'in_doubt' AND owner = ?",
        {str(capcode), owner_of(holder)});
    if (!u.ok()) return fail("take back capcode " + str(capcode), u);
    reclaimed = !u.rows.empty();
    return Status::ok();
}

Status Register::begin_writing(const std::vector<std::uint32_t>& individual, const Holder& holder,
                               const std::vector<std::uint32_t>& accepted) {
    // Marking again what the holder marked already moves nothing else: safe to try twice.
    return again_while_lost([&](bool) { return begin_writing_once(individual, holder, accepted); });
}

Status Register::begin_writing_once(const std::vector<std::uint32_t>& individual,
                                    const Holder& holder,
                                    const std::vector<std::uint32_t>& accepted) {
    const std::string what = "mark the pager's capcodes as being written";
    if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
    const std::string owner = owner_of(holder);
    // The rows are read in one query; each mark is a compare-and-set on what was read (state
    // and holder), and the commit waits until every mark has moved exactly its row.  Another
    // station's sweep or take landing between the read and the mark (PostgreSQL reads each
    // statement's own snapshot) then stops this pager instead of sharing the capcode.
    std::vector<Move> marks;
    if (!individual.empty()) {
        const Statement read = rows_of_capcodes(individual);
        const Result rows = db_->run(read.sql, read.values);
        if (!rows.ok()) return fail(what, rows);
        for (std::uint32_t c : individual) {
            const Row* row = row_for(rows, c);
            if (!row) {
                marks.push_back(
                    {c,
                     {"INSERT INTO capcodes (capcode, state, station, pid, since, owner, "
                      "lease_until) VALUES (?, " +
                          life::new_row_state(Kind::MarkWritingClaim) + ", ?, ?, " + now() +
                          ", ?, " + lease() +
                          ") ON CONFLICT (capcode) DO NOTHING RETURNING capcode",
                      {str(c), holder.host, str(holder.pid), owner}}});
                continue;
            }
            const std::string state = text((*row)[1]);
            const std::string row_owner = text((*row)[2]);
            const bool mine = row_owner == owner && state != kProgrammed;
            if (state == kProgrammed && contains(accepted, c)) continue;  // both pagers hold it
            if (!mine && !(state == kInDoubt && contains(accepted, c))) {
                db_->run("ROLLBACK");
                return Status::error("capcode " + str(c) + " is " + state_words(state) +
                                     " at station " + text((*row)[3]) +
                                     " in the register; this pager is not written");
            }
            marks.push_back(
                {c, life::move(mine ? Kind::MarkWriting : Kind::MarkWritingTakeOver, now(),
                               {c, state, row_owner, owner},
                               "owner = ?, station = ?, pid = ?, lease_until = " + lease(),
                               {owner, holder.host, str(holder.pid)})});
        }
    }
    if (Status s = moved_each(marks, what); !s) return s;
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail(what, r);
    return Status::ok();
}

Status Register::begin_replacing(std::int64_t old, const std::vector<std::uint32_t>& individual,
                                 const Holder& holder) {
    // Claiming again what the holder claimed already moves nothing else: safe to try twice.
    return again_while_lost([&](bool) { return begin_replacing_once(old, individual, holder); });
}

Status Register::begin_replacing_once(std::int64_t old,
                                      const std::vector<std::uint32_t>& individual,
                                      const Holder& holder) {
    const std::string what = "mark the pager's capcodes as being written";
    const std::string o = str(old);
    if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
    const std::string owner = owner_of(holder);
    // The lost pager's record, its replacement's mark, and whether that replacement is live:
    // its lease runs, or capcodes it wrote are still being written or in doubt.
    const Result rec = db_->run(
        "SELECT replaced_by, replacement_owner, replacement_host, replacement_pid, "
        "replacement_since, CASE WHEN replacement_until >= " +
            now() +
            " THEN 1 ELSE 0 END, (SELECT COUNT(*) FROM capcodes c WHERE c.replaces = p.id AND "
            "c.state IN ('writing', 'in_doubt') AND c.owner = p.replacement_owner) FROM pagers p "
            "WHERE id = ? AND outcome = 'verified'",
        {o});
    if (!rec.ok()) return fail(what, rec);
    const auto refuse = [&](const std::string& why) {
        db_->run("ROLLBACK");
        return Status::error(why);
    };
    if (rec.rows.empty())
        return refuse("register record " + o + " is no verified pager; this pager is not written");
    const Row& r = rec.rows[0];
    if (number(r[0]))
        return refuse("the pager of register record " + o + " was replaced already, by record " +
                      text(r[0]) + "; this pager is not written");
    const std::string marked = text(r[1]);
    if (!marked.empty() && marked != owner && (number(r[5]) != 0 || number(r[6]) != 0))
        return refuse("the pager of register record " + o +
                      " is being replaced already, by process " + text(r[3]) + " at station " +
                      text(r[2]) + " since " + utc_text(static_cast<std::time_t>(number(r[4]))) +
                      "; this pager is not written");
    // The mark and every capcode's, each a compare-and-set on what was read, in one commit.
    const Result mark = db_->run(
        "UPDATE pagers SET replacement_owner = ?, replacement_host = ?, replacement_pid = ?, "
        "replacement_since = " +
            now() + ", replacement_until = " + lease() +
            " WHERE id = ? AND replaced_by IS NULL AND COALESCE(replacement_owner, '') = ? "
            "RETURNING id",
        {owner, holder.host, str(holder.pid), o, marked});
    if (!mark.ok()) return fail(what, mark);
    if (mark.rows.size() != 1)
        return refuse("the pager of register record " + o +
                      " was claimed by another replacement meanwhile; this pager is not written");
    std::vector<Move> marks;
    if (!individual.empty()) {
        const Statement read = rows_of_capcodes(individual);
        const Result rows = db_->run(read.sql, read.values);
        if (!rows.ok()) return fail(what, rows);
        for (std::uint32_t c : individual) {
            const Row* row = row_for(rows, c);
            if (!row) {
                // Settled as not in a pager meanwhile: the lost pager's all the same.
                marks.push_back(
                    {c,
                     {"INSERT INTO capcodes (capcode, state, station, pid, since, owner, "
                      "lease_until, pager, replaces) VALUES (?, " +
                          life::new_row_state(Kind::ReplacementGateClaim) + ", ?, ?, " + now() +
                          ", ?, " + lease() +
                          ", ?, ?) ON CONFLICT (capcode) DO NOTHING RETURNING capcode",
                      {str(c), holder.host, str(holder.pid), owner, o, o}}});
                continue;
            }
            const std::string state = text((*row)[1]);
            const std::string row_owner = text((*row)[2]);
            const bool mine = row_owner == owner && state != kProgrammed;
            const bool lost_pagers = state == kProgrammed && number((*row)[5]) == old;
            // Another pager's too (a capcode both records hold): left to it, as a write does.
            if (state == kProgrammed && !lost_pagers) continue;
            if (!mine && !lost_pagers)
                return refuse("capcode " + str(c) + " is " + state_words(state) + " at station " +
                              text((*row)[3]) + " in the register; this pager is not written");
            // The holder's own row is marked as any write of its own; the lost pager's row
            // only under the claim just made.
            marks.push_back(
                {c, life::move(
                        mine ? Kind::MarkWriting : Kind::ReplacementGate, now(),
                        {c, state, row_owner, owner, 0, old, old},
                        "owner = ?, station = ?, pid = ?, replaces = ?, lease_until = " + lease(),
                        {owner, holder.host, str(holder.pid), o})});
        }
    }
    if (Status s = moved_each(marks, what); !s) return s;
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail(what, r);
    return Status::ok();
}

Status Register::moved_each(const std::vector<Move>& moves, const std::string& what,
                            bool* moved_meanwhile) {
    if (moved_meanwhile) *moved_meanwhile = false;
    if (moves.empty()) return Status::ok();
    std::vector<Statement> statements;
    for (const Move& m : moves) statements.push_back(m.statement);
    std::vector<Result> got;
    if (Result r = db_->run_all(statements, &got); !r.ok()) return fail(what, r);
    for (std::size_t i = 0; i < got.size(); ++i)
        if (got[i].rows.size() != 1) {
            if (moved_meanwhile) *moved_meanwhile = true;
            return fail(what, "capcode " + str(moves[i].capcode) +
                                  " was taken or moved by another station meanwhile");
        }
    return Status::ok();
}

Status Register::individual(const std::array<CapcodeSlot, 6>& slots,
                            std::vector<std::uint32_t>& out) {
    Limit limit(*this);
    out.clear();
    const std::vector<PagerCapcode> capcodes = enabled_once(slots);
    std::vector<std::uint32_t> groups;
    if (Status s = group_members(maybe_group(capcodes), groups); !s) return s;
    for (const PagerCapcode& c : capcodes)
        if (!contains(groups, c.value)) out.push_back(c.value);
    return Status::ok();
}

Status Register::group_members(const std::vector<std::uint32_t>& capcodes,
                               std::vector<std::uint32_t>& groups) {
    Limit limit(*this);
    groups.clear();
    if (capcodes.empty()) return Status::ok();
    const Statement ask = groups_holding(capcodes);
    const Result ranges = db_->run(ask.sql, ask.values);
    if (!ranges.ok()) return fail("be read", ranges);
    for (std::uint32_t c : capcodes)
        if (in_ranges(ranges, c) && !contains(groups, c)) groups.push_back(c);
    return Status::ok();
}

std::vector<Statement> Register::settle_reads(const PagerRecord& p, bool& asks_groups) const {
    const std::vector<PagerCapcode> capcodes = enabled_once(p.capcodes);
    std::vector<std::uint32_t> values;
    for (const PagerCapcode& c : capcodes) values.push_back(c.value);
    std::vector<Statement> reads;
    const std::vector<std::uint32_t> ask = maybe_group(capcodes);
    asks_groups = !ask.empty();
    if (asks_groups) reads.push_back(groups_holding(ask));
    if (!values.empty()) reads.push_back(rows_of_capcodes(values));
    return reads;
}

void Register::settle_rows(const PagerRecord& p, const Holder& holder,
                           const std::vector<std::uint32_t>& accepted, const Result* groups,
                           const Result* rows, std::vector<Move>& writes,
                           std::string& clash) const {
    const bool verified = p.outcome == kVerified;
    // The write's checks passed and its first byte may have gone: the image was recorded.
    const bool sent = !p.image_sha256.empty();
    const std::string owner = owner_of(holder);
    for (const PagerCapcode& pc : enabled_once(p.capcodes)) {
        if (!pc.increased && groups && in_ranges(*groups, pc.value)) continue;
        const std::string c = str(pc.value);
        const Row* row = rows ? row_for(*rows, pc.value) : nullptr;
        const bool exists = row != nullptr;
        const std::string state = exists ? text((*row)[1]) : "";
        const std::string row_owner = exists ? text((*row)[2]) : "";
        const bool mine = exists && row_owner == owner && state != kProgrammed;
        // Each write moves the row only from what was read: state and holder.
        // The holder's row of its own replacement of the record it names.
        const bool replacing = exists && p.replaces && number((*row)[6]) == p.replaces;
        const auto from_read = [&](Kind kind, const std::string& set, std::vector<Value> values) {
            writes.push_back(
                {pc.value,
                 life::move(kind, now(), {pc.value, state, row_owner, owner, 0, 0, p.replaces}, set,
                            std::move(values))});
        };
        const auto claim = [&](Kind kind) {
            writes.push_back(
                {pc.value,
                 {"INSERT INTO capcodes (capcode, state, station, pid, since, pager, owner, "
                  "lease_until) VALUES (?, " +
                      life::new_row_state(kind) + ", ?, ?, " + now() +
                      ", ?, ?, 0) ON CONFLICT (capcode) DO NOTHING RETURNING capcode",
                  {c, holder.host, str(holder.pid), str(p.id), owner}}});
        };
        if (verified) {
            if (mine || (exists && state == kInDoubt && contains(accepted, pc.value)))
                from_read(!mine       ? Kind::VerifiedTakeOver
                          : replacing ? Kind::ReplacementVerified
                                      : Kind::Verified,
                          "pager = ?, owner = ?, replaces = NULL", {str(p.id), owner});
            else if (!exists)
                // The reservation was lost (its lease ran out while the pager took its time):
                // the capcode is claimed now.
                claim(Kind::VerifiedClaim);
            else if (state == kProgrammed && contains(accepted, pc.value) &&
                     std::find(seated_.begin(), seated_.end(), number((*row)[5])) != seated_.end())
                // The same pager written again with it: the capcode is this record's now.
                from_read(Kind::VerifiedAgain, "pager = ?", {str(p.id)});
            else if (!(state == kProgrammed && contains(accepted, pc.value)))
                clash += (clash.empty() ? "" : ", ") + c;
        } else if (mine && !sent && replacing) {
            // A replacement that never sent a byte: the lost pager's record holds it again.
            from_read(Kind::ReplacementNotSent,
                      "pager = ?, owner = '', lease_until = 0, replaces = NULL", {str(p.replaces)});
        } else if (mine && !sent && state == kReserved) {
            // Never sent a byte: a job's capcode goes back to its job, any other is free.
            if ((*row)[4])
                from_read(Kind::UnsentToJob, "owner = ''", {});
            else
                from_read(Kind::Unsent, "", {});
        } else if (mine) {
            // Its write began (or it was in doubt before this pager): the pager may hold it.
            // Only the same pager, read again, takes it back; otherwise a person settles it.
            from_read(replacing ? Kind::ReplacementFailed : Kind::Failed, "pager = ?", {str(p.id)});
        } else if (!exists && sent) {
            claim(Kind::FailedClaim);
        }
    }
}

Status Register::row_of(std::uint32_t capcode, std::optional<Reservation>& out) {
    Limit limit(*this);
    out.reset();
    const Result r = db_->run(
        std::string("SELECT ") + kRowColumns + " FROM capcodes WHERE capcode = ?", {str(capcode)});
    if (!r.ok()) return fail("be read", r);
    if (!r.rows.empty()) out = row_of_result(r.rows[0]);
    return Status::ok();
}

Status Register::reservations(std::vector<Reservation>& out) {
    Limit limit(*this);
    out.clear();
    const Result r = db_->each(std::string("SELECT ") + kRowColumns +
                                   " FROM capcodes WHERE state IN ('reserved', 'writing') "
                                   "ORDER BY capcode",
                               {}, [&out](const Row& row) {
                                   out.push_back(row_of_result(row));
                                   return true;
                               });
    return r.ok() ? Status::ok() : fail("be read", r);
}

Status Register::in_doubt(std::vector<Reservation>& out) {
    Limit limit(*this);
    out.clear();
    // A writing row whose lease ran out is in doubt already, even before a sweep says so.
    const Result r = db_->each(
        std::string("SELECT ") + kRowColumns +
            " FROM capcodes WHERE state = 'in_doubt' OR (state = 'writing' AND lease_until < " +
            now() + ") ORDER BY capcode",
        {}, [&out](const Row& row) {
            out.push_back(row_of_result(row));
            out.back().state = kInDoubt;
            return true;
        });
    return r.ok() ? Status::ok() : fail("be read", r);
}

Status Register::settle(const Settlement& s,
                        const std::function<bool(const std::string& owner)>& alive) {
    Limit limit(*this);
    const std::string c = str(s.capcode);
    const std::string what = "settle capcode " + c;
    if (s.forced && s.reason.empty())
        return Status::error("a forced settlement of capcode " + c + " needs a reason");
    if (auto why = text_refusal("the reason", s.reason)) return Status::error(*why);
    if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
    const Result row = db_->run(
        "SELECT state, pager, owner, station, pid, lease_until, CASE WHEN lease_until >= " + now() +
            " THEN 1 ELSE 0 END, job, replaces FROM capcodes WHERE capcode = ? AND (state = "
            "'in_doubt' OR "
            "(state = 'writing' AND lease_until < " +
            now() + "))",
        {c});
    if (!row.ok()) return fail(what, row);
    if (row.rows.empty()) {
        db_->run("ROLLBACK");
        return Status::error("capcode " + c +
                             " is not in doubt in the register; only an in-doubt capcode is "
                             "settled (qrv47ctl register --in-doubt lists them)");
    }
    const Row& found = row.rows[0];
    const std::string state = text(found[0]), owner = text(found[2]);
    const bool lease_live = number(found[6]) != 0;
    const bool holder_running = alive && alive(owner);
    if ((lease_live || holder_running) && !s.forced) {
        db_->run("ROLLBACK");
        return Status::error(
            "capcode " + c + " is held by process " + text(found[4]) + " at station " +
            text(found[3]) +
            (holder_running ? ", which is still running"
                            : ", whose lease runs until " +
                                  utc_text(static_cast<std::time_t>(number(found[5])))) +
            "; it may still write the capcode, so it is not settled (end that process, or wait "
            "for the lease; --force with --reason settles it all the same)");
    }
    // The row is moved only from what was read: a holder that wrote meanwhile keeps it.  A
    // job's capcode not in a pager goes back to its job (a list's row is then programmed on a
    // new pager), as a reservation that ran out does; any other is free.
    // A holder whose lease was out when read is held to that: one that marked its write again
    // meanwhile (a new lease on the same state and owner) keeps the row too.
    const bool of_job = found[7].has_value();
    // A replacement's capcode is the lost pager's whichever way: its verified record holds it
    // (the new pager, if it has it too, is replaced again).
    const std::int64_t replaces = number(found[8]);
    const Kind kind = replaces ? (lease_live ? Kind::ForcedReplacement : Kind::SettleReplacement)
                      : s.programmed
                          ? (lease_live ? Kind::ForcedProgrammed : Kind::SettleProgrammed)
                      : of_job ? (lease_live ? Kind::ForcedToJob : Kind::SettleToJob)
                               : (lease_live ? Kind::ForcedFree : Kind::SettleFree);
    const Move change{
        s.capcode, life::move(kind, now(), {s.capcode, state, owner, "", 0, 0, replaces},
                              replaces ? "pager = ?, owner = '', replaces = NULL, lease_until = 0"
                              : s.programmed ? "lease_until = 0"
                              : of_job       ? "owner = '', pager = NULL, lease_until = 0"
                                             : "",
                              replaces ? std::vector<Value>{str(replaces)} : std::vector<Value>{})};
    if (Status moved = moved_each({change}, what); !moved) return moved;
    // The replacement's mark is lifted with its last capcode in doubt: it may be tried again.
    if (replaces) {
        const Result lift = db_->run(
            "UPDATE pagers SET replacement_owner = NULL, replacement_host = NULL, replacement_pid "
            "= NULL, replacement_since = NULL, replacement_until = NULL WHERE id = ? AND "
            "replaced_by IS NULL AND NOT EXISTS (SELECT 1 FROM capcodes WHERE replaces = ? AND "
            "state IN ('writing', 'in_doubt'))",
            {str(replaces), str(replaces)});
        if (!lift.ok()) return fail(what, lift);
    }
    std::string reason = s.reason;
    if (lease_live || holder_running)
        reason = "forced over process " + text(found[4]) + " at station " + text(found[3]) + ": " +
                 reason;
    const Result ins = db_->run(
        "INSERT INTO settlements (capcode, decision, time_utc, user_name, host, reason, pager) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {c, std::string(s.programmed ? "programmed" : "not-programmed"), s.time, s.user, s.host,
         reason, found[1]});
    if (!ins.ok()) return fail(what, ins);
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail(what, r);
    return Status::ok();
}

Status Register::settlements(std::vector<Settlement>& out) {
    Limit limit(*this);
    out.clear();
    const Result r = db_->each(
        "SELECT capcode, decision, time_utc, user_name, host, reason FROM settlements ORDER BY id",
        {}, [&out](const Row& row) {
            out.push_back({static_cast<std::uint32_t>(number(row[0])), text(row[1]) == "programmed",
                           text(row[2]), text(row[3]), text(row[4]), text(row[5])});
            return true;
        });
    return r.ok() ? Status::ok() : fail("be read", r);
}

Status Register::is_group(std::uint32_t capcode, bool& group) {
    Limit limit(*this);
    std::vector<std::uint32_t> groups;
    if (Status s = group_members({capcode}, groups); !s) return s;
    group = !groups.empty();
    return Status::ok();
}

Status Register::groups(std::vector<GroupRange>& out) {
    Limit limit(*this);
    out.clear();
    const Result r =
        db_->each("SELECT first_capcode, last_capcode FROM capcode_groups ORDER BY first_capcode",
                  {}, [&out](const Row& row) {
                      out.push_back({static_cast<std::uint32_t>(number(row[0])),
                                     static_cast<std::uint32_t>(number(row[1]))});
                      return true;
                  });
    return r.ok() ? Status::ok() : fail("be read", r);
}

Status Register::group_add(GroupRange g) {
    Limit limit(*this);
    if (g.first > g.last || g.last > kHighestCapcode)
        return Status::error("a group range runs from a capcode to one not below it, up to " +
                             str(kHighestCapcode));
    const std::string what = "declare group capcodes";
    if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
    // A capcode being programmed or in doubt is some pager's own right now: not declared.
    const Result busy = db_->run(
        "SELECT capcode, state FROM capcodes WHERE capcode >= ? AND capcode <= ? AND "
        "state <> 'programmed' ORDER BY capcode LIMIT 1",
        {str(g.first), str(g.last)});
    if (!busy.ok()) return fail(what, busy);
    if (!busy.rows.empty()) {
        db_->run("ROLLBACK");
        return Status::error("capcode " + text(busy.rows[0][0]) + " is " +
                             state_words(text(busy.rows[0][1])) +
                             "; settle or finish it before declaring it a group capcode");
    }
    // A pager that already holds one (a test pager) keeps its record and its row: the
    // capcode is shared from now on, and is that pager's again if the group is taken back.
    const Result ins = db_->run(
        "INSERT INTO capcode_groups (first_capcode, last_capcode) SELECT CAST(? AS BIGINT), "
        "CAST(? AS BIGINT) WHERE NOT EXISTS "
        "(SELECT 1 FROM capcode_groups WHERE first_capcode <= ? AND last_capcode >= ?)",
        {str(g.first), str(g.last), str(g.first), str(g.last)});
    if (!ins.ok()) return fail(what, ins);
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail(what, r);
    return Status::ok();
}

Status Register::group_remove(GroupRange g) {
    Limit limit(*this);
    const std::string what = "remove group capcodes";
    if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
    const Result over = db_->run(
        "SELECT first_capcode, last_capcode FROM capcode_groups WHERE first_capcode <= ? AND "
        "last_capcode >= ?",
        {str(g.last), str(g.first)});
    if (!over.ok()) return fail(what, over);
    // What verified pagers hold of the range as a group capcode stays taken once it is
    // individual again: each such capcode without a row gets one for its newest pager.  A
    // capcode two pagers share this way is then both pagers' (their records say so), never free.
    std::string held_union;
    std::vector<Value> held_values;
    for (int slot = 1; slot <= 6; ++slot) {
        const std::string column = "capcode" + str(slot);
        held_union += std::string(slot > 1 ? " UNION ALL " : "") + "SELECT " + column +
                      " AS capcode, id FROM pagers WHERE outcome = 'verified' AND " + column +
                      " >= ? AND " + column + " <= ? AND (enabled & " + str(1 << (slot - 1)) +
                      ") <> 0";
        held_values.push_back(str(g.first));
        held_values.push_back(str(g.last));
    }
    const Result held = db_->run(
        "INSERT INTO capcodes (capcode, state, station, pid, since, pager, owner, lease_until) "
        "SELECT h.capcode, " +
            life::new_row_state(Kind::GroupRemoveClaim) + ", '', 0, " + now() +
            ", MAX(h.id), '', 0 FROM (" + held_union +
            ") AS h WHERE NOT EXISTS (SELECT 1 FROM capcodes c WHERE c.capcode = h.capcode) "
            "GROUP BY h.capcode ON CONFLICT (capcode) DO NOTHING",
        held_values);
    if (!held.ok()) return fail(what, held);
    for (const Row& row : over.rows) {
        const long long first = number(row[0]), last = number(row[1]);
        Result d = db_->run("DELETE FROM capcode_groups WHERE first_capcode = ?", {str(first)});
        if (!d.ok()) return fail(what, d);
        // What lies outside the removed range stays a group.
        if (first < g.first)
            d = db_->run("INSERT INTO capcode_groups (first_capcode, last_capcode) VALUES (?, ?)",
                         {str(first), str(g.first - 1LL)});
        if (d.ok() && last > g.last)
            d = db_->run("INSERT INTO capcode_groups (first_capcode, last_capcode) VALUES (?, ?)",
                         {str(g.last + 1LL), str(last)});
        if (!d.ok()) return fail(what, d);
    }
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail(what, r);
    return Status::ok();
}

}  // namespace qrv47::reg
