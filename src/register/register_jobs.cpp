// Jobs: a customer's order kept in the register, and the block of capcodes held for it, so
// every station of the shop programs the same configuration and takes the block in order.
#include <chrono>
#include <map>
#include <thread>

#include "common/text_check.h"
#include "register/capcode_life.h"
#include "register/database.h"
#include "register/register.h"
#include "register/register_sql.h"

namespace qrv47::reg {

namespace {

using life::Kind;
using sql::kHighestCapcode;
using sql::number;
using sql::str;
using sql::text;

// Both write loops (job_new and job_take_once) give up after this many lost races and report the
// register as too busy; between tries they sleep attempt % 5 milliseconds, so 0 to 4 ms.
constexpr int kAttempts = 200;

// The first run of `count` capcodes without a row at or above `wanted`, in one query: `wanted`
// itself when its run is clear, else the value after the first row (walked in key order) whose
// following `count` values have none.
const char* const kFirstFreeRun =
    "SELECT CASE WHEN NOT EXISTS (SELECT 1 FROM capcodes WHERE capcode >= ? AND capcode < ?) "
    "THEN CAST(? AS BIGINT) ELSE (SELECT c.capcode + 1 FROM capcodes c WHERE c.capcode >= ? "
    "AND NOT EXISTS (SELECT 1 FROM capcodes d WHERE d.capcode > c.capcode AND d.capcode <= "
    "c.capcode + ?) ORDER BY c.capcode LIMIT 1) END";

// The order here is the order job_of reads by position, r[0] to r[8]; adding or moving a column
// means changing both.
const char* const kJobColumns =
    "id, name, customer, table_file, table_data, block_first, block_count, labels_ask, "
    "created_utc";

// The configuration may hold any byte: kept as hexadecimal text, which both engines store.
std::string hex(const std::string& bytes) {
    // Each byte becomes two lowercase digits, high half first: byte 200 gives 200 >> 4 = 12 ('c')
    // and 200 & 15 = 8 ('8'), so "c8".
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reverses hex two characters at a time: "c8" gives 12 << 4 | 8 = 200. The loop needs i + 1 <
// size, so a trailing odd character is dropped.
std::string unhex(const std::string& text) {
    auto value = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    std::string out;
    out.reserve(text.size() / 2);
    for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        out += static_cast<char>(value(text[i]) << 4 | value(text[i + 1]));
    return out;
}

// Builds a Job from a row selected with kJobColumns; the configuration comes back from hex, and
// any nonzero labels_ask reads as true.
Job job_of(const Row& r) {
    Job j;
    j.id = number(r[0]);
    j.name = text(r[1]);
    j.customer = text(r[2]);
    j.table_file = text(r[3]);
    j.table_data = unhex(text(r[4]));
    j.block_first = static_cast<std::uint32_t>(number(r[5]));
    j.block_count = static_cast<std::uint32_t>(number(r[6]));
    j.labels_ask = number(r[7]) != 0;
    j.created = text(r[8]);
    return j;
}

}  // namespace

// Checks the job's own fields before touching the database, then stores the job and holds its
// capcodes in one write transaction. On success job.id is set, job.block_first becomes the run
// actually held, and skipped_from is the requested start, so a caller can see how far the block
// moved up.
Status Register::job_new(Job& job, std::uint32_t& skipped_from, const std::vector<JobRow>& rows) {
    Limit limit(*this);
    if (auto why = text_refusal({{"the job's name", job.name}, {"the customer", job.customer}}))
        return Status::error(*why);
    const std::string what = "store job " + job.name;
    // A block wider than the whole capcode range can never fit, so it is refused before any
    // search.
    if (job.block_count > kHighestCapcode)
        return Status::error("a block of " + str(job.block_count) + " capcodes is larger than " +
                             "a pager's capcodes");
    // A job uses either a contiguous block or an explicit list of rows; both at once is refused.
    if (!rows.empty() && job.block_count)
        return Status::error("a job takes its capcodes from a block or from a list, not both");
    // A list that repeats a capcode would make two pagers answer one address.
    std::map<std::uint32_t, int> first_row;
    // The map keeps the first row seen for each capcode, so a repeat can name both rows; emplace
    // returns fresh == false on the repeat.
    for (const JobRow& r : rows) {
        if (r.capcode > kHighestCapcode)
            return Status::error("row " + str(r.row) + ": capcode " + str(r.capcode) +
                                 " is larger than 2097151");
        if (auto [at, fresh] = first_row.emplace(r.capcode, r.row); !fresh)
            return Status::error("row " + str(r.row) + " repeats capcode " + str(r.capcode) +
                                 " of row " + str(at->second) + "; no pager of the list is made");
    }
    // Each attempt opens a fresh write transaction; only a lost race on the block's holds rolls
    // back and loops, and every other failure returns at once.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
        const Result same = db_->run("SELECT 1 FROM jobs WHERE name = ?", {job.name});
        if (!same.ok()) return fail(what, same);
        // A second job of the same name is refused, after rolling back the open transaction.
        if (!same.rows.empty()) {
            db_->run("ROLLBACK");
            return Status::error("a job named " + job.name +
                                 " is in the register already (qrv47ctl job list)");
        }
        // The search starts at the requested first capcode and only moves upward from it.
        long long first = job.block_first;
        if (job.block_count > 0) {
            int released = 0, doubted = 0;
            // sweep runs inside this transaction before the search; its two counts are not used
            // here.
            if (Status s = sweep(released, doubted); !s) return s;
            const long long n = job.block_count;
            // A run that crosses a group capcode starts again after the group: the shop has
            // few groups, so this loop turns a few times at most.
            for (;;) {
                // Parameters are wanted, wanted + n, wanted, wanted, n. With first = 100 and n =
                // 10: if no row lies in [100, 110) the answer is 100; if rows hold 100 to 104 and
                // 105 to 114 are free, the lowest qualifying row is 104, giving 105.
                const Result t = db_->run(
                    kFirstFreeRun, {str(first), str(first + n), str(first), str(first), str(n)});
                if (!t.ok() || t.rows.empty()) return fail(what, t);
                first = number(t.rows[0][0]);
                // The run must end within the range: first = 2097150 with n = 5 would end at
                // 2097154, past 2097151, so the job is refused.
                if (first + n - 1 > kHighestCapcode) {
                    db_->run("ROLLBACK");
                    return Status::error("no " + str(n) + " contiguous capcodes are free from " +
                                         str(job.block_first) + " up to " + str(kHighestCapcode) +
                                         " in the register");
                }
                // MAX picks the highest last capcode among groups overlapping [first, first + n -
                // 1]; a NULL means none overlap and the run stands. With a group 105 to 107 and a
                // run 100 to 109, the search restarts at 108.
                const Result g = db_->run(
                    "SELECT MAX(last_capcode) FROM capcode_groups WHERE first_capcode <= ? AND "
                    "last_capcode >= ?",
                    {str(first + n - 1), str(first)});
                if (!g.ok()) return fail(what, g);
                if (g.rows.empty() || !g.rows[0][0]) break;
                first = number(g.rows[0][0]) + 1;
            }
        }
        // A listed capcode is refused if it already has a capcodes row in any state or lies inside
        // a group; the whole list is refused, not just that row.
        for (const JobRow& r : rows) {
            const Result held = db_->run(
                "SELECT state FROM capcodes WHERE capcode = ? UNION ALL SELECT 'group' FROM "
                "capcode_groups WHERE first_capcode <= ? AND last_capcode >= ?",
                {str(r.capcode), str(r.capcode), str(r.capcode)});
            if (!held.ok()) return fail(what, held);
            if (held.rows.empty()) continue;
            db_->run("ROLLBACK");
            // Only the first matching row's state is reported; a state other than the four named
            // ones is worded as being programmed elsewhere.
            const std::string state = text(held.rows[0][0]);
            return Status::error("row " + str(r.row) + ": capcode " + str(r.capcode) + " is " +
                                 (state == kProgrammed ? "already programmed into a pager"
                                  : state == "group"   ? "a group capcode"
                                  : state == kForJob   ? "held for another job"
                                  : state == kInDoubt
                                      ? "in doubt (a write of it may have reached a pager)"
                                      : "being programmed at another station") +
                                 " in the register; no pager of the list is made");
        }
        // The job row is written before the holds because each hold stores its id; first is the
        // start actually found, not the requested one.
        const Result ins = db_->run(
            "INSERT INTO jobs (name, customer, table_file, table_data, block_first, block_count, "
            "labels_ask, created_utc) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
            {job.name, job.customer, job.table_file, hex(job.table_data), str(first),
             str(job.block_count), job.labels_ask ? "1" : "0", job.created});
        if (!ins.ok() || ins.rows.empty()) return fail(what, ins);
        const std::int64_t id = number(ins.rows[0][0]);
        bool lost_race = false;
        // Holds every capcode of the run under the new job id. A duplicate or serialization
        // failure means another station inserted one of them after the search, so the attempt is
        // abandoned and the search runs again.
        for (long long c = first; c < first + job.block_count; ++c) {
            const Result r = db_->run(
                "INSERT INTO capcodes (capcode, state, station, pid, since, owner, lease_until, "
                "job) VALUES (?, " +
                    life::new_row_state(Kind::JobHold) + ", '', 0, " + now() + ", '', 0, ?)",
                {str(c), str(id)});
            if (r.ok()) continue;
            if (r.failure != Failure::Duplicate && !r.serialization) return fail(what, r);
            lost_race = true;  // another station took one of the run meanwhile: look again
            break;
        }
        // Listed capcodes are fixed by the list, so unlike the block a clash here is not retried;
        // each row is both held in capcodes and recorded in job_rows with its edits.
        for (const JobRow& r : rows) {
            if (lost_race) break;
            Result h = db_->run(
                "INSERT INTO capcodes (capcode, state, station, pid, since, owner, lease_until, "
                "job) VALUES (?, " +
                    life::new_row_state(Kind::JobHold) + ", '', 0, " + now() + ", '', 0, ?)",
                {str(r.capcode), str(id)});
            if (!h.ok() && (h.failure == Failure::Duplicate || h.serialization)) {
                db_->run("ROLLBACK");
                return Status::error("row " + str(r.row) + ": capcode " + str(r.capcode) +
                                     " was taken by another station meanwhile; no pager of the "
                                     "list is made");
            }
            if (h.ok())
                h = db_->run(
                    "INSERT INTO job_rows (job, row_no, capcode, edits) VALUES (?, ?, ?, ?)",
                    {str(id), str(r.row), str(r.capcode), r.edits});
            // Any other failure of either insert ends the call.
            if (!h.ok()) return fail(what, h);
        }
        if (lost_race) {
            db_->run("ROLLBACK");
            // Rolling back also removes the job row inserted in this attempt, so the retry's name
            // check does not find it.
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt % 5));
            continue;
        }
        if (Result r = db_->run("COMMIT"); !r.ok()) return fail(what, r);
        // The outputs are changed only after COMMIT succeeds, so a failed call leaves job as it
        // was given.
        skipped_from = job.block_first;
        job.id = id;
        job.block_first = static_cast<std::uint32_t>(first);
        return Status::ok();
    }
    // Reached only when every attempt lost the race for the block's holds.
    return Status::error("the register (" + db_->describe() + ") stayed too busy to store job " +
                         job.name);
}

// out stays empty when no job has that name; that case still returns ok.
Status Register::job_find(const std::string& name, std::optional<Job>& out) {
    Limit limit(*this);
    out.reset();
    const Result r =
        db_->run(std::string("SELECT ") + kJobColumns + " FROM jobs WHERE name = ?", {name});
    if (!r.ok()) return fail("be read", r);
    if (!r.rows.empty()) out = job_of(r.rows[0]);
    return Status::ok();
}

// Every job, in the order of its id.
Status Register::jobs(std::vector<Job>& out) {
    Limit limit(*this);
    out.clear();
    const Result r = db_->each(std::string("SELECT ") + kJobColumns + " FROM jobs ORDER BY id", {},
                               [&out](const Row& row) {
                                   out.push_back(job_of(row));
                                   return true;
                               });
    return r.ok() ? Status::ok() : fail("be read", r);
}

Status Register::job_take(std::int64_t job, const Holder& holder, std::optional<std::uint32_t>& out,
                          int* row, int from_row) {
    // A second try after a lost answer may leave the first try's capcode to its lease.
    return again_while_lost([&](bool) { return job_take_once(job, holder, out, row, from_row); });
}

// With a list, takes the lowest row at or above from_row whose capcode is still held for this job.
// If none is found and from_row is above 1, it wraps to row 1, then falls back to the lowest held
// capcode of a block with row number 0. Returns ok with out empty when nothing is held.
Status Register::job_take_once(std::int64_t job, const Holder& holder,
                               std::optional<std::uint32_t>& out, int* row, int from_row) {
    out.reset();
    const std::string what = "take a capcode of the job";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (Result r = db_->begin_write(false); !r.ok()) return fail(what, r);
        // A list's rows in their order, each looked up by its capcode (a join the planner
        // may turn into a scan of the whole list on a table it has no statistics of yet);
        // a block's capcodes lowest first.  Old leases end first, in the same exchange.
        const char* const next_row =
            "SELECT r.capcode, r.row_no FROM job_rows r WHERE r.job = ? AND r.row_no >= ? AND "
            "(SELECT c.state FROM capcodes c WHERE c.capcode = r.capcode AND c.job = ?) = 'job' "
            "ORDER BY r.row_no LIMIT 1";
        // The sweep statements and the lookup go in one exchange; got.back() is the lookup's
        // result.
        std::vector<Statement> look = sweep_statements();
        look.push_back({next_row, {str(job), str(from_row), str(job)}});
        std::vector<Result> got;
        if (Result r = db_->run_all(look, &got); !r.ok()) return fail(what, r);
        Result t = got.back();
        // Wrapping: with from_row = 5 and rows 5 onward all taken, row 2 is still offered if it is
        // held.
        if (t.rows.empty() && from_row > 1) t = db_->run(next_row, {str(job), "1", str(job)});
        // Reached when no list row qualifies, which covers every block job, since a block has no
        // job_rows.
        if (t.ok() && t.rows.empty())
            t = db_->run("SELECT MIN(capcode), 0 FROM capcodes WHERE job = ? AND state = 'job'",
                         {str(job)});
        if (!t.ok() || t.rows.empty()) return fail(what, t);
        // MIN of no rows is NULL: the job has nothing left, so the transaction is dropped and ok
        // is returned with out empty.
        if (!t.rows[0][0]) {
            db_->run("ROLLBACK");
            return Status::ok();
        }
        const auto c = static_cast<std::uint32_t>(number(t.rows[0][0]));
        // Only a row still held for the job is taken: another station may have had it first
        // (then only the ended leases are committed, and the next row is looked for).
        std::vector<Result> done;
        // The move and COMMIT are sent together; done[0] holds the rows the move changed, and an
        // empty result means another station took c first. The COMMIT still keeps the sweep's
        // work.
        const Result u =
            db_->run_all({life::move(Kind::JobTake, now(), {c},
                                     "station = ?, pid = ?, since = " + now() +
                                         ", owner = ?, lease_until = " + lease(),
                                     {holder.host, str(holder.pid), sql::owner_of(holder)}),
                          {"COMMIT", {}}},
                         &done);
        // Only a Busy failure before any statement ran is retried; anything else, or a failure
        // partway through, is returned.
        if (!u.ok() && (u.failure != Failure::Busy || done.size() > 0)) return fail(what, u);
        // A rollback is needed only when the exchange failed; a lost row has already been
        // committed.
        if (!u.ok() || done[0].rows.empty()) {
            if (!u.ok()) db_->run("ROLLBACK");
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt % 5));
            continue;
        }
        out = c;
        // Block capcodes report row 0, from the fallback query's constant.
        if (row) *row = static_cast<int>(number(t.rows[0][1]));
        return Status::ok();
    }
    return Status::error("the register (" + db_->describe() + ") stayed too busy to " + what);
}

// The list's rows in row order, with their edits as stored.
Status Register::job_rows(std::int64_t job, std::vector<JobRow>& out) {
    Limit limit(*this);
    out.clear();
    const Result r =
        db_->each("SELECT row_no, capcode, edits FROM job_rows WHERE job = ? ORDER BY row_no",
                  {str(job)}, [&out](const Row& row) {
                      out.push_back({static_cast<int>(number(row[0])),
                                     static_cast<std::uint32_t>(number(row[1])), text(row[2])});
                      return true;
                  });
    return r.ok() ? Status::ok() : fail("be read", r);
}

// done counts verified pager records and failed counts all the others, so a record with any
// outcome other than 'verified' counts as failed.
Status Register::job_counts(std::int64_t job, long long& done, long long& failed) {
    Limit limit(*this);
    done = failed = 0;
    const Result r = db_->run(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN outcome = 'verified' THEN 1 ELSE 0 END), 0) "
        "FROM pagers WHERE job = ?",
        {str(job)});
    if (!r.ok() || r.rows.empty()) return fail("be read", r);
    done = number(r.rows[0][1]);
    failed = number(r.rows[0][0]) - done;
    return Status::ok();
}

// left is the count of capcodes still held for the job, and next is the lowest of them.
Status Register::job_left(std::int64_t job, long long& left, std::uint32_t& next) {
    Limit limit(*this);
    const Result r = db_->run(
        "SELECT COUNT(*), MIN(capcode) FROM capcodes WHERE job = ? AND state = 'job'", {str(job)});
    if (!r.ok() || r.rows.empty()) return fail("be read", r);
    left = number(r.rows[0][0]);
    next = static_cast<std::uint32_t>(number(r.rows[0][1]));
    return Status::ok();
}

// Like the list lookup in job_take_once but always from row 1 and without taking anything; row and
// capcode stay 0 when no listed capcode is still held.
Status Register::job_next_row(std::int64_t job, int& row, std::uint32_t& capcode) {
    Limit limit(*this);
    row = 0;
    capcode = 0;
    const Result r = db_->run(
        "SELECT r.row_no, r.capcode FROM job_rows r JOIN capcodes c ON c.capcode = r.capcode "
        "WHERE r.job = ? AND c.job = ? AND c.state = 'job' ORDER BY r.row_no LIMIT 1",
        {str(job), str(job)});
    if (!r.ok()) return fail("be read", r);
    if (!r.rows.empty()) {
        row = static_cast<int>(number(r.rows[0][0]));
        capcode = static_cast<std::uint32_t>(number(r.rows[0][1]));
    }
    return Status::ok();
}

// given_back is the number of rows the JobClose move returns, counted only after COMMIT succeeds.
Status Register::job_close(std::int64_t job, long long& given_back) {
    Limit limit(*this);
    given_back = 0;
    const std::string what = "close the job";
    if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
    // Only rows no pager took: a taken one is a pager's (reserved, being written, programmed
    // or in doubt) and keeps its job for the records.
    const Statement give_back = life::move(Kind::JobClose, now(), {std::nullopt, "", "", "", job});
    const Result freed = db_->run(give_back.sql, give_back.values);
    if (!freed.ok()) return fail(what, freed);
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail(what, r);
    given_back = static_cast<long long>(freed.rows.size());
    return Status::ok();
}

// Refuses while any pager record or any capcode of the job in a state other than 'job' exists.
// Otherwise it releases the held capcodes, deletes the list rows and the job in one exchange, then
// commits.
Status Register::job_delete(std::int64_t job) {
    Limit limit(*this);
    const std::string what = "delete the job";
    if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
    const Result used = db_->run(
        "SELECT (SELECT COUNT(*) FROM pagers WHERE job = ?), (SELECT COUNT(*) FROM capcodes "
        "WHERE job = ? AND state <> 'job')",
        {str(job), str(job)});
    if (!used.ok() || used.rows.empty()) return fail(what, used);
    const long long records = number(used.rows[0][0]), taken = number(used.rows[0][1]);
    if (records > 0 || taken > 0) {
        db_->run("ROLLBACK");
        return Status::error(
            "the job has " + str(records) + " pager record(s) and " + str(taken) +
            " capcode(s) taken by its pagers; a job with pagers is closed (job close), never "
            "deleted: its records say what was delivered");
    }
    std::vector<Result> got;
    if (Result r = db_->run_all({life::move(Kind::JobClose, now(), {std::nullopt, "", "", "", job}),
                                 {"DELETE FROM job_rows WHERE job = ?", {str(job)}},
                                 {"DELETE FROM jobs WHERE id = ? RETURNING id", {str(job)}}},
                                &got);
        !r.ok())
        return fail(what, r);
    // got.back() is the job's DELETE; a result without exactly one row means no job has that id.
    if (got.back().rows.size() != 1) return fail(what, "there is no job " + str(job));
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail(what, r);
    return Status::ok();
}

}  // namespace qrv47::reg
