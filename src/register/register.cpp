#include "register/register.h"

#include <unistd.h>

#include <algorithm>
#include <random>
#include <thread>

#include "common/text_check.h"

#include "register/capcode_life.h"
#include "register/database.h"
#include "register/register_sql.h"
#include "register/station_journal.h"

namespace qrv47::reg {

namespace {

using sql::number;
using sql::str;
using sql::text;

// Records read in one statement of a listing.
constexpr std::size_t kListingPage = 1000;

const char* const kPagerColumns =
    "id, time_utc, station, user_name, program, version, link, port, table_file, image_sha256, "
    "capcode1, capcode2, capcode3, capcode4, capcode5, capcode6, enabled, increased, identity, "
    "outcome, detail, message, backup, job, job_row, label, replaces, replaced_by, replace_reason, "
    "overwritten_by, overwritten_at, replacement_owner, replacement_host, replacement_pid, "
    "replacement_since";
constexpr std::size_t kPagerColumnCount = 35;

PagerRecord record_of(const Row& r) {
    PagerRecord p;
    p.id = number(r[0]);
    p.time = text(r[1]);
    p.station = text(r[2]);
    p.user = text(r[3]);
    p.program = text(r[4]);
    p.version = text(r[5]);
    p.link = text(r[6]);
    p.port = text(r[7]);
    p.table = text(r[8]);
    p.image_sha256 = text(r[9]);
    const long long enabled = number(r[16]);
    const long long increased = number(r[17]);
    for (int s = 0; s < 6; ++s) {
        p.capcodes[s].value = static_cast<std::uint32_t>(number(r[10 + s]));
        p.capcodes[s].enabled = (enabled >> s) & 1;
        p.capcodes[s].increased = (increased >> s) & 1;
    }
    p.identity = text(r[18]);
    p.outcome = text(r[19]);
    p.detail = text(r[20]);
    p.message = text(r[21]);
    p.backup = text(r[22]);
    p.job = number(r[23]);
    p.job_row = static_cast<int>(number(r[24]));
    p.label = text(r[25]);
    p.replaces = number(r[26]);
    p.replaced_by = number(r[27]);
    p.replace_reason = text(r[28]);
    p.overwritten_by = number(r[29]);
    p.overwritten_at = text(r[30]);
    p.replacement_owner = text(r[31]);
    p.replacement_host = text(r[32]);
    p.replacement_pid = static_cast<int>(number(r[33]));
    p.replacement_since = static_cast<std::time_t>(number(r[34]));
    return p;
}

bool holds_enabled(const PagerRecord& p, std::uint32_t capcode) {
    for (const CapcodeSlot& s : p.capcodes)
        if (s.enabled && s.value == capcode) return true;
    return false;
}

// 128 random bits as 32 hex digits: a register's id, unlike its location, is its own.
std::string random_id() {
    std::random_device random;
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        std::uint32_t word = random();
        for (int k = 0; k < 8; ++k, word >>= 4) out += digits[word & 15];
    }
    return out;
}

// The indexes of the capcodes' rows, made by the versions that added their columns and again
// when version 5 makes the table anew.
const char* const kLeaseIndex =
    "CREATE INDEX IF NOT EXISTS capcodes_lease ON capcodes (state, lease_until)";
// The rows of processes at work, by holder: few beside the programmed ones, which would make
// a plain index on the holder look useless to the planner.
const char* const kLiveIndex =
    "CREATE INDEX IF NOT EXISTS capcodes_live ON capcodes (owner) WHERE state IN "
    "('reserved', 'writing')";
// A job's pager takes the lowest capcode its block has left.
const char* const kJobIndex =
    "CREATE INDEX IF NOT EXISTS capcodes_job ON capcodes (job, state, capcode)";

// What version 2 adds to a version-1 register (and to a new one, made as version 1 first).
std::vector<std::string> version_2_statements(const std::string& key) {
    return {
        // Who holds a row (station id and process) and until when, on the database's clock.
        "ALTER TABLE capcodes ADD COLUMN owner TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE capcodes ADD COLUMN lease_until BIGINT NOT NULL DEFAULT 0",
        // A version-1 reservation may have been a pager's write in progress: in doubt, never
        // free, until a person says.
        "UPDATE capcodes SET state = 'in_doubt' WHERE state = 'reserved'",
        kLeaseIndex,
        kLiveIndex,
        "CREATE INDEX IF NOT EXISTS pagers_capcode1 ON pagers (capcode1)",
        "CREATE INDEX IF NOT EXISTS pagers_capcode2 ON pagers (capcode2)",
        "CREATE INDEX IF NOT EXISTS pagers_capcode3 ON pagers (capcode3)",
        "CREATE INDEX IF NOT EXISTS pagers_capcode4 ON pagers (capcode4)",
        "CREATE INDEX IF NOT EXISTS pagers_capcode5 ON pagers (capcode5)",
        "CREATE INDEX IF NOT EXISTS pagers_capcode6 ON pagers (capcode6)",
        "CREATE INDEX IF NOT EXISTS pagers_station ON pagers (station)",
        "CREATE INDEX IF NOT EXISTS pagers_outcome ON pagers (outcome)",
        "CREATE TABLE IF NOT EXISTS capcode_groups (first_capcode BIGINT PRIMARY KEY, "
        "last_capcode BIGINT NOT NULL)",
        "CREATE TABLE IF NOT EXISTS settlements (id " + key +
            ", capcode BIGINT NOT NULL, decision TEXT NOT NULL, time_utc TEXT NOT NULL, "
            "user_name TEXT NOT NULL, host TEXT NOT NULL, reason TEXT NOT NULL, pager BIGINT)",
        "CREATE INDEX IF NOT EXISTS settlements_capcode ON settlements (capcode)",
        "INSERT INTO schema_version (version) VALUES (2)",
    };
}

// What version 3 adds: jobs, and the job, row and label of a pager.  The new columns are
// nullable: pagers programmed before jobs belong to none.
std::vector<std::string> version_3_statements(const std::string& key) {
    return {
        "CREATE TABLE IF NOT EXISTS jobs (id " + key +
            ", name TEXT NOT NULL UNIQUE, customer TEXT NOT NULL, table_file TEXT NOT NULL, "
            "table_data TEXT NOT NULL, block_first BIGINT NOT NULL, block_count BIGINT NOT NULL, "
            "labels_ask INTEGER NOT NULL, created_utc TEXT NOT NULL)",
        "ALTER TABLE pagers ADD COLUMN job BIGINT",
        "ALTER TABLE pagers ADD COLUMN job_row INTEGER",
        "ALTER TABLE pagers ADD COLUMN label TEXT",
        "ALTER TABLE pagers ADD COLUMN replaces BIGINT",
        "ALTER TABLE pagers ADD COLUMN replaced_by BIGINT",
        "ALTER TABLE pagers ADD COLUMN replace_reason TEXT",
        "ALTER TABLE capcodes ADD COLUMN job BIGINT",
        "CREATE INDEX IF NOT EXISTS pagers_job ON pagers (job)",
        "CREATE INDEX IF NOT EXISTS pagers_label ON pagers (label)",
        kJobIndex,
        "CREATE TABLE IF NOT EXISTS job_rows (job BIGINT NOT NULL, row_no INTEGER NOT NULL, "
        "capcode BIGINT NOT NULL, edits TEXT NOT NULL, PRIMARY KEY (job, row_no))",
        "INSERT INTO schema_version (version) VALUES (3)",
    };
}

// What version 4 adds: a record's pager written over; the register's own id and its
// sequence, which stations remember to notice a register that went back or was swapped; the
// confirmations of people who told a station to trust its register all the same.
std::vector<Statement> version_4_statements(const Database& db, const std::string& key) {
    std::vector<Statement> out{
        {"ALTER TABLE pagers ADD COLUMN overwritten_by BIGINT", {}},
        {"ALTER TABLE pagers ADD COLUMN overwritten_at TEXT", {}},
        // `sequence` is SQLite's; PostgreSQL keeps it in a sequence object.
        {"CREATE TABLE IF NOT EXISTS register_identity (id TEXT NOT NULL, sequence BIGINT NOT "
         "NULL DEFAULT 0)",
         {}},
        {"INSERT INTO register_identity (id) SELECT CAST(? AS TEXT) WHERE NOT EXISTS (SELECT 1 "
         "FROM register_identity)",
         {random_id()}},
        {"CREATE TABLE IF NOT EXISTS trust_confirmations (id " + key +
             ", time_utc TEXT NOT NULL, user_name TEXT NOT NULL, host TEXT NOT NULL, station TEXT "
             "NOT NULL, reason TEXT NOT NULL, register_sequence BIGINT NOT NULL, remembered TEXT "
             "NOT NULL)",
         {}},
    };
    for (const std::string& sql : db.sequence_schema()) out.push_back({sql, {}});
    out.push_back({"INSERT INTO schema_version (version) VALUES (4)", {}});
    return out;
}

// What version 5 adds: a replacement's claim on the lost pager's record while the new pager
// is written (the holder, its station and process, since and until when on the database's
// clock), and on a capcode's row the lost pager's record a replacement writes it for.
std::vector<std::string> version_5_statements() {
    return {
        "ALTER TABLE pagers ADD COLUMN replacement_owner TEXT",
        "ALTER TABLE pagers ADD COLUMN replacement_host TEXT",
        "ALTER TABLE pagers ADD COLUMN replacement_pid BIGINT",
        "ALTER TABLE pagers ADD COLUMN replacement_since BIGINT",
        "ALTER TABLE pagers ADD COLUMN replacement_until BIGINT",
        "ALTER TABLE capcodes ADD COLUMN replaces BIGINT",
        "INSERT INTO schema_version (version) VALUES (5)",
    };
}

// What version 6 adds: the engine itself refuses a capcode row outside the capcode's life
// (capcode_life.h), and a list that names a capcode twice.
std::vector<std::string> version_6_statements(const Database& db) {
    std::vector<std::string> out = db.capcode_check_schema(life::row_check());
    for (const char* index : {kLeaseIndex, kLiveIndex, kJobIndex}) out.push_back(index);
    for (const std::string& sql : db.sequence_schema()) out.push_back(sql);
    out.push_back("CREATE UNIQUE INDEX IF NOT EXISTS job_rows_capcode ON job_rows (job, capcode)");
    out.push_back("INSERT INTO schema_version (version) VALUES (6)");
    return out;
}

Value nullable(std::int64_t n) {
    return n ? Value(str(n)) : std::nullopt;
}

}  // namespace

std::string overwritten_words(const PagerRecord& r) {
    if (!r.overwritten_by) return {};
    return "overwritten by record " + str(r.overwritten_by) +
           (r.overwritten_at.empty() ? "" : " on " + r.overwritten_at);
}

std::string being_replaced_words(const PagerRecord& r) {
    if (r.replacement_owner.empty() || r.replaced_by) return {};
    return "being replaced by process " + str(r.replacement_pid) + " at station " +
           r.replacement_host + " since " + utc_text(r.replacement_since);
}

std::string utc_text(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

namespace {

int number(const std::string& t, std::size_t at, std::size_t digits) {
    return std::stoi(t.substr(at, digits));
}

bool leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

bool valid_since(const std::string& t) {
    // YYYY-MM-DD, optionally followed by THH:MM:SSZ as the register writes it.
    const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
    if (t.size() != 10 && t.size() != shape.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (shape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != shape[i]) return false;
    }
    // A day of the calendar: the text is compared with the register's times as it stands,
    // so 2026-13-01 would quietly find nothing and 2026-02-30 mean March.
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int year = number(t, 0, 4), month = number(t, 5, 2), day = number(t, 8, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1) return false;
    if (day > days[month - 1] + (month == 2 && leap(year) ? 1 : 0)) return false;
    if (t.size() == 10) return true;
    return number(t, 11, 2) <= 23 && number(t, 14, 2) <= 59 && number(t, 17, 2) <= 59;
}

std::unique_ptr<Register> Register::open(const std::string& location, Status& error) {
    // A location that is neither a server nor a path would otherwise become a new file here.
    if (std::string problem = location_problem(location); !problem.empty()) {
        error = Status::error(problem);
        return nullptr;
    }
    // Connecting and setting up are one call: they share its limit.
    const auto deadline = CallClock::now() + std::chrono::seconds(kCallSeconds);
    std::unique_ptr<Database> db = is_postgres_location(location)
                                       ? open_postgres(location, error, deadline)
                                       : open_sqlite(location, error);
    if (!db) return nullptr;
    auto reg = std::make_unique<Register>(std::move(db));
    reg->place_ = redacted(location);
    reg->deadline_ = deadline;
    reg->db_->set_deadline(deadline);
    Status s = reg->set_up();
    reg->deadline_.reset();
    reg->db_->set_deadline({});
    if (!s) {
        error = s;
        return nullptr;
    }
    return reg;
}

Register::Register(std::unique_ptr<Database> db) : db_(std::move(db)) {}
Register::~Register() = default;

std::string Register::describe() const {
    return db_->describe();
}

Status Register::fail(const std::string& what, const std::string& message) const {
    db_->run("ROLLBACK");
    return Status::error("the register (" + db_->describe() + ") could not " + what + ": " +
                         message);
}

Status Register::fail(const std::string& what, const Result& r) const {
    db_->run("ROLLBACK");
    const std::string where = "the register (" + db_->describe() + ")";
    switch (r.failure) {
        case Failure::Busy:
            return Status::error(where + " could not " + what +
                                 ": another program kept it busy for more than 15 seconds (" +
                                 r.message +
                                 "); let the other station's pager finish, or end the program "
                                 "that holds it, and try again");
        case Failure::Lost:
            return Status::error(where + " could not " + what + ": " + r.message +
                                 "; it is opened again before the next pager (check the server and "
                                 "the network)");
        default:
            return Status::error(where + " could not " + what + ": " + r.message);
    }
}

bool Register::connection_lost() const {
    return db_->lost();
}

void Register::set_cancel_check(std::function<bool()> cancel) {
    cancel_ = cancel;
    db_->set_cancel_check(std::move(cancel));
}

Register::Limit::Limit(Register& reg) : reg_(reg), outer_(!reg.deadline_) {
    if (!outer_) return;
    reg_.deadline_ = CallClock::now() + std::chrono::seconds(kCallSeconds);
    reg_.db_->set_deadline(*reg_.deadline_);
}

Register::Limit::~Limit() {
    if (!outer_) return;
    reg_.deadline_.reset();
    reg_.db_->set_deadline({});
}

Status Register::again_while_lost(const std::function<Status(bool again)>& once) {
    // A server being restarted refuses connections for seconds: looked at again in short
    // pauses, not in a busy loop.
    constexpr auto kPause = std::chrono::milliseconds(250);
    Limit limit(*this);
    Status s = once(false);
    while (!s && db_->lost() && !(cancel_ && cancel_()) && CallClock::now() + kPause < *deadline_) {
        std::this_thread::sleep_for(kPause);
        s = once(true);
    }
    return s;
}

std::string Register::now() const {
    return db_->now_sql();
}

std::string Register::lease() const {
    return "(" + now() + " + " + str(kLeaseSeconds) + ")";
}

Status Register::set_up() {
    // The usual case, a register of this version, costs one read and no lock.
    Result v = db_->run("SELECT MAX(version) FROM schema_version");
    if (v.ok() && !v.rows.empty() && v.rows[0][0] && number(v.rows[0][0]) >= kSchemaVersion)
        return check_version(number(v.rows[0][0]));
    if (!v.ok() && v.failure == Failure::Lost) return fail("be read", v);
    if (Result r = db_->begin_write(); !r.ok()) return fail("be set up", r);
    if (Result r = db_->lock_schema(); !r.ok()) return fail("be set up", r);
    const std::string key = db_->serial_key();
    const std::string statements[] = {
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
        // One row per individual capcode handed out: the primary key is what keeps two
        // stations from taking the same one.
        "CREATE TABLE IF NOT EXISTS capcodes (capcode BIGINT PRIMARY KEY, "
        "state TEXT NOT NULL, station TEXT NOT NULL, pid INTEGER NOT NULL, "
        "since BIGINT NOT NULL, pager BIGINT)",
    };
    for (const std::string& sql : statements)
        if (Result r = db_->run(sql); !r.ok()) return fail("be set up", r);
    // Read again under the lock: another program may have made or migrated it meanwhile.
    v = db_->run("SELECT MAX(version) FROM schema_version");
    if (!v.ok()) return fail("be set up", v);
    long long version = v.rows.empty() || !v.rows[0][0] ? 0 : number(v.rows[0][0]);
    if (version == 0) {
        if (Result r = db_->run("INSERT INTO schema_version (version) VALUES (1)"); !r.ok())
            return fail("be set up", r);
        version = 1;
    }
    if (version == 1) {
        for (const std::string& sql : version_2_statements(key))
            if (Result r = db_->run(sql); !r.ok()) return fail("be brought to version 2", r);
        version = 2;
    }
    if (version == 2) {
        for (const std::string& sql : version_3_statements(key))
            if (Result r = db_->run(sql); !r.ok()) return fail("be brought to version 3", r);
        version = 3;
    }
    if (version == 3) {
        for (const Statement& st : version_4_statements(*db_, key))
            if (Result r = db_->run(st.sql, st.values); !r.ok())
                return fail("be brought to version 4", r);
        version = 4;
    }
    if (version == 4) {
        for (const std::string& sql : version_5_statements())
            if (Result r = db_->run(sql); !r.ok()) return fail("be brought to version 5", r);
        version = 5;
    }
    if (version == 5) {
        // A row the check would refuse (an edit by hand) is named, and the register is left
        // as it was for a person to correct.
        const Result odd = db_->run("SELECT capcode, state, owner FROM capcodes WHERE NOT (" +
                                    life::row_check() + ") ORDER BY capcode LIMIT 1");
        if (!odd.ok()) return fail("be brought to version 6", odd);
        if (!odd.rows.empty())
            return fail("be brought to version 6",
                        "the row of capcode " + text(odd.rows[0][0]) + " (state '" +
                            text(odd.rows[0][1]) + "', holder '" + text(odd.rows[0][2]) +
                            "') is not one this program makes: a job's capcode has its job and "
                            "no holder, a reserved or written one has its holder, a replacement's "
                            "mark is on a "
                            "capcode being written or in doubt only; correct or remove that row, "
                            "then open the register again");
        for (const std::string& sql : version_6_statements(*db_))
            if (Result r = db_->run(sql); !r.ok()) return fail("be brought to version 6", r);
        version = 6;
    }
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail("be set up", r);
    return check_version(version);
}

Status Register::check_version(long long version) const {
    if (version > kSchemaVersion)
        return Status::error("the register (" + db_->describe() + ") has schema version " +
                             str(version) + ", newer than this program understands (" +
                             str(kSchemaVersion) +
                             "); update qrv47 on this station before using that register");
    return Status::ok();
}

Status Register::find(const Filter& f, const std::function<bool(const PagerRecord&)>& each) {
    // Each page is bounded on its own: a long listing read by a person takes its time.
    std::string sql = std::string("SELECT ") + kPagerColumns + " FROM pagers WHERE 1 = 1";
    std::vector<Value> values;
    if (f.capcode) {
        // Six index lookups joined, which both engines plan as such (an OR over six columns
        // may be planned as a scan of every record).
        sql +=
            " AND id IN (SELECT id FROM pagers WHERE capcode1 = ? UNION SELECT id FROM pagers "
            "WHERE capcode2 = ? UNION SELECT id FROM pagers WHERE capcode3 = ? UNION SELECT id "
            "FROM pagers WHERE capcode4 = ? UNION SELECT id FROM pagers WHERE capcode5 = ? "
            "UNION SELECT id FROM pagers WHERE capcode6 = ?)";
        for (int s = 0; s < 6; ++s) values.push_back(str(*f.capcode));
    }
    if (!f.since.empty()) {
        sql += " AND time_utc >= ?";
        values.push_back(f.since);
    }
    if (!f.until.empty()) {
        // A date alone takes in its whole day.
        sql += " AND time_utc <= ?";
        values.push_back(f.until.size() == 10 ? f.until + "T23:59:59Z" : f.until);
    }
    if (!f.station.empty()) {
        sql += " AND station = ?";
        values.push_back(f.station);
    }
    if (!f.outcome.empty()) {
        sql += " AND outcome = ?";
        values.push_back(f.outcome);
    }
    if (f.job) {
        sql += " AND job = ?";
        values.push_back(str(f.job));
    }
    if (!f.label.empty()) {
        sql += " AND label = ?";
        values.push_back(f.label);
    }
    // Page after page, each a short statement of its own: memory stays flat, no statement
    // time-out ends a long listing, and a reader that stops to look (a pager program on the
    // output) holds no transaction open.
    sql += " AND id > ? ORDER BY id LIMIT " + str(kListingPage);
    std::string last = "0";
    for (;;) {
        std::vector<Value> page = values;
        page.push_back(last);
        const Result r = db_->run(sql, page);
        if (!r.ok()) return fail("be read", r);
        for (const Row& row : r.rows) {
            PagerRecord p = record_of(row);
            last = str(p.id);
            // A capcode in a switched-off slot was never received by that pager.
            if (f.capcode && !holds_enabled(p, *f.capcode)) continue;
            if (!each(p)) return Status::ok();
        }
        if (r.rows.size() < kListingPage) return Status::ok();
    }
}

Status Register::find(const Filter& f, std::vector<PagerRecord>& out) {
    out.clear();
    return find(f, [&out](const PagerRecord& p) {
        out.push_back(p);
        return true;
    });
}

Status Register::holder_of(std::uint32_t capcode, std::optional<PagerRecord>& out) {
    Limit limit(*this);
    out.reset();
    const Result r = db_->run(std::string("SELECT ") + kPagerColumns +
                                  " FROM pagers WHERE id = (SELECT pager FROM capcodes WHERE "
                                  "capcode = ? AND state = 'programmed')",
                              {str(capcode)});
    if (!r.ok()) return fail("be read", r);
    if (!r.rows.empty()) out = record_of(r.rows[0]);
    // A register written before replacements moved the capcodes' rows may still point at a
    // replaced pager: the pager that replaced it holds the capcode (a chain ends; the bound
    // only guards against a loop an edit of the database could make).
    for (int step = 0; out && out->replaced_by && step < 1000; ++step) {
        const Result next = db_->run(std::string("SELECT ") + kPagerColumns +
                                         " FROM pagers WHERE id = ? AND outcome = 'verified'",
                                     {str(out->replaced_by)});
        if (!next.ok()) return fail("be read", next);
        if (next.rows.empty()) break;
        out = record_of(next.rows[0]);
    }
    // A pager written over since holds none of its record's capcodes.
    if (out && out->overwritten_by) out.reset();
    return Status::ok();
}

Status Register::uses_of(const std::vector<std::uint32_t>& capcodes, std::vector<CapcodeUse>& out) {
    Limit limit(*this);
    out.clear();
    if (capcodes.empty()) return Status::ok();
    // The record's columns first, as record_of() reads them, then the row's and the job's.
    std::string columns;
    for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t comma = std::string(kPagerColumns).find(", ", at);
        columns += "p." +
                   std::string(kPagerColumns)
                       .substr(at, comma == std::string::npos ? std::string::npos : comma - at) +
                   ", ";
        at = comma == std::string::npos ? comma : comma + 2;
    }
    std::string marks;
    std::vector<Value> values;
    for (std::uint32_t c : capcodes) {
        marks += marks.empty() ? "?" : ", ?";
        values.push_back(str(c));
    }
    const Result r =
        db_->run("SELECT " + columns +
                     "c.capcode, c.state, c.station, j.name, j.customer FROM capcodes c "
                     "LEFT JOIN pagers p ON p.id = c.pager AND p.outcome = 'verified' AND "
                     "p.overwritten_by IS NULL "
                     "LEFT JOIN jobs j ON j.id = p.job WHERE c.capcode IN (" +
                     marks +
                     ") AND (c.state IN ('programmed', 'in_doubt') OR (c.state = 'writing' AND "
                     "c.lease_until < " +
                     now() +
                     ")) AND NOT EXISTS (SELECT 1 FROM capcode_groups g WHERE g.first_capcode <= "
                     "c.capcode AND g.last_capcode >= c.capcode) ORDER BY c.capcode",
                 values);
    if (!r.ok()) return fail("be read", r);
    for (const Row& row : r.rows) {
        CapcodeUse use;
        const std::size_t at = kPagerColumnCount;
        use.capcode = static_cast<std::uint32_t>(number(row[at]));
        use.state = text(row[at + 1]) == kProgrammed ? kProgrammed : kInDoubt;
        use.host = text(row[at + 2]);
        use.job_name = text(row[at + 3]);
        use.customer = text(row[at + 4]);
        if (use.state == kProgrammed) {
            // A row kept as programmed by a person's settlement names no verified pager.
            if (!row[0]) continue;
            use.pager = record_of(row);
        }
        out.push_back(std::move(use));
    }
    return Status::ok();
}

Status Register::seated_pager(const std::vector<std::uint32_t>& held,
                              std::vector<CapcodeUse>& out) {
    seated_.clear();
    if (Status s = uses_of(held, out); !s) return s;
    for (const CapcodeUse& use : out)
        if (use.pager && std::find(seated_.begin(), seated_.end(), use.pager->id) == seated_.end())
            seated_.push_back(use.pager->id);
    return Status::ok();
}

Status Register::identity(RegisterIdentity& out) {
    Limit limit(*this);
    const Result r = db_->run(db_->identity_sql());
    if (!r.ok() || r.rows.empty()) return fail("be read", r);
    out = {text(r.rows[0][0]), number(r.rows[0][1])};
    return Status::ok();
}

Status Register::trust(const TrustConfirmation& c, RegisterIdentity& now) {
    Limit limit(*this);
    const std::string what = "keep the confirmation";
    if (c.reason.empty()) return Status::error("trusting a register needs a reason (--reason)");
    if (auto why = text_refusal("the reason", c.reason)) return Status::error(*why);
    if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
    const Result id = db_->run(db_->identity_sql());
    if (!id.ok()) return fail(what, id);
    if (id.rows.empty()) return fail(what, "the register has no id");
    now = {text(id.rows[0][0]), number(id.rows[0][1])};
    const Result r = db_->run_all(
        {{"INSERT INTO trust_confirmations (time_utc, user_name, host, station, reason, "
          "register_sequence, remembered) VALUES (?, ?, ?, ?, ?, ?, ?)",
          {c.time, c.user, c.host, c.station, c.reason, str(now.sequence), c.remembered}},
         {"COMMIT", {}}});
    if (!r.ok()) return fail(what, r);
    return Status::ok();
}

void Register::set_sequence_watch(std::function<void(const RegisterIdentity&)> watch) {
    watch_ = std::move(watch);
}

Status Register::mark_replaced(std::int64_t old, std::int64_t by, const std::string& reason) {
    Limit limit(*this);
    const std::string what = "mark pager " + str(old) + " replaced";
    if (old == by) return Status::error("a pager cannot replace itself");
    if (auto why = text_refusal("the reason", reason)) return Status::error(*why);
    if (Result r = db_->begin_write(); !r.ok()) return fail(what, r);
    const Result o = db_->run(
        "UPDATE pagers SET replaced_by = ?, replace_reason = ? WHERE id = ? AND replaced_by IS "
        "NULL RETURNING id",
        {str(by), reason, str(old)});
    if (!o.ok()) return fail(what, o);
    if (o.rows.empty()) {
        db_->run("ROLLBACK");
        return Status::error("pager " + str(old) +
                             " is not in the register, or was replaced already");
    }
    const Result n =
        db_->run("UPDATE pagers SET replaces = ? WHERE id = ? RETURNING id", {str(old), str(by)});
    if (!n.ok()) return fail(what, n);
    if (n.rows.empty()) {
        db_->run("ROLLBACK");
        return Status::error("pager " + str(by) + " is not in the register");
    }
    // The capcodes the old pager held are the new one's now: a later lookup (a question
    // before a write, the replacement of the replacement) finds the pager that has them.
    life::Target held;
    held.pager = old;
    const Result moved = db_->run_all(
        {life::move(life::Kind::Replace, now(), held, "pager = ?", {str(by)}), {"COMMIT", {}}});
    if (!moved.ok()) return fail(what, moved);
    return Status::ok();
}

Status Register::record(PagerRecord& p, const Holder& holder,
                        const std::vector<std::uint32_t>& accepted) {
    seen_ = {};
    const Status s =
        again_while_lost([&](bool again) { return record_once(p, holder, accepted, again); });
    // The seated pager's records are this record's to mark, once: the next pager is another.
    seated_.clear();
    if (s && watch_ && seen_.sequence) watch_(seen_);
    if (!journal_) return s;
    if (s) {
        // The register is back: what the journal kept goes in now (said by register journal
        // when it cannot).
        if (::access(journal_->path().c_str(), F_OK) == 0) {
            int recorded = 0;
            (void)journal_->sync(*this, recorded);
        }
        return s;
    }
    // A record stored with a complaint (a capcode another pager holds too) needs no keeping.
    if (p.outcome != kVerified || p.id) return s;
    if (Status kept = journal_->keep({p, holder, accepted, place_}); !kept)
        return Status::error(s.message() + "; " + kept.message());
    return Status::error(s.message() +
                         "; the verified pager is kept in this station's journal and recorded "
                         "when the register is back (qrv47ctl register journal lists it, "
                         "qrv47ctl register sync records it)");
}

Status Register::record_kept(PagerRecord& p, const Holder& holder,
                             const std::vector<std::uint32_t>& accepted) {
    return again_while_lost([&](bool) { return record_once(p, holder, accepted, true); });
}

void Register::set_journal(std::shared_ptr<StationJournal> journal) {
    journal_ = std::move(journal);
}

Status Register::record_once(PagerRecord& p, const Holder& holder,
                             const std::vector<std::uint32_t>& accepted, bool again) {
    // The last fence: the doors check these before a capcode is taken; nothing reaches a
    // statement that is not one line of UTF-8 (PostgreSQL refuses it, SQLite cuts at a NUL).
    if (auto why = text_refusal({{"the label", p.label},
                                 {"the station's name", p.station},
                                 {"the replacement's reason", p.replace_reason}}))
        return Status::error(*why);
    // What the program itself names (a table's or a port's path, the user, what the pager
    // said) is kept whatever bytes it holds: a file name need not be UTF-8, and a verified
    // pager must not lose its record over one.  Such a text is stored as a person reads it.
    for (std::string* t : {&p.user, &p.program, &p.version, &p.link, &p.port, &p.table, &p.identity,
                           &p.detail, &p.message, &p.backup})
        *t = storable_text(*t);
    if (Result r = db_->begin_write(); !r.ok()) return fail("record the pager", r);
    int enabled = 0, increased = 0;
    std::vector<Value> values{p.time, p.station, p.user,  p.program,     p.version,
                              p.link, p.port,    p.table, p.image_sha256};
    for (int s = 0; s < 6; ++s) {
        values.push_back(str(p.capcodes[s].value));
        enabled |= p.capcodes[s].enabled ? 1 << s : 0;
        increased |= p.capcodes[s].increased ? 1 << s : 0;
    }
    for (const std::string& v :
         {str(enabled), str(increased), p.identity, p.outcome, p.detail, p.message, p.backup})
        values.push_back(v);
    values.push_back(nullable(p.job));
    values.push_back(nullable(p.job_row));
    values.push_back(p.label.empty() ? Value() : Value(p.label));
    // Only a replacement that verified replaces the lost pager.
    values.push_back(nullable(p.outcome == kVerified ? p.replaces : 0));
    if (again) {
        // The try whose answer was lost may have been committed: the same pager, at the same
        // second, from the same station, with the same image and identity, is not recorded
        // twice.
        const Result same = db_->run(
            "SELECT id FROM pagers WHERE capcode1 = ? AND time_utc = ? AND station = ? AND "
            "image_sha256 = ? AND identity = ? AND outcome = ? ORDER BY id DESC LIMIT 1",
            {str(p.capcodes[0].value), p.time, p.station, p.image_sha256, p.identity, p.outcome});
        if (!same.ok()) return fail("record the pager", same);
        if (!same.rows.empty()) {
            db_->run("ROLLBACK");
            p.id = number(same.rows[0][0]);
            return Status::ok();
        }
    }
    // The insert and what settling the rows needs go in one exchange; the writes in another,
    // then the commit.  A row another station moved between the read and the write (a sweep,
    // a settlement) is read again: the pager's record is never dropped for it.
    std::string clash;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0)
            if (Result r = db_->begin_write(); !r.ok()) return fail("record the pager", r);
        std::vector<Statement> reads{
            {"INSERT INTO pagers (time_utc, station, user_name, program, version, link, port, "
             "table_file, image_sha256, capcode1, capcode2, capcode3, capcode4, capcode5, "
             "capcode6, enabled, increased, identity, outcome, detail, message, backup, job, "
             "job_row, label, replaces) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
             "?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
             values}};
        bool asks_groups = false;
        for (Statement& st : settle_reads(p, asks_groups)) reads.push_back(std::move(st));
        std::vector<Result> got;
        if (Result r = db_->run_all(reads, &got); !r.ok()) return fail("record the pager", r);
        if (got[0].rows.empty()) return fail("record the pager", "no record number came back");
        p.id = number(got[0].rows[0][0]);
        clash.clear();
        std::vector<Move> writes;
        const Result* groups = asks_groups ? &got[1] : nullptr;
        const Result* rows = got.size() > 1 ? &got.back() : nullptr;
        settle_rows(p, holder, accepted, groups, rows, writes, clash);
        bool moved = false;
        Status s = moved_each(writes, "record the pager", &moved);
        if (s) s = mark_overwritten(p);
        if (s) s = end_replacement(p, holder);
        if (s) {
            // The sequence the record leaves, read with its commit, for a station that keeps it.
            std::vector<Statement> end{{"COMMIT", {}}};
            if (watch_) end.insert(end.begin(), {db_->identity_sql(), {}});
            std::vector<Result> ended;
            if (Result r = db_->run_all(end, &ended); !r.ok()) s = fail("record the pager", r);
            seen_ = {};
            if (s && watch_ && !ended[0].rows.empty())
                seen_ = {text(ended[0].rows[0][0]), number(ended[0].rows[0][1])};
        }
        if (s) break;
        p.id = 0;
        if (!moved || attempt >= 2) return s;
    }
    if (!clash.empty())
        return Status::error("capcode " + clash +
                             " was recorded, but another pager holds it in the register too");
    return Status::ok();
}

Status Register::end_replacement(const PagerRecord& p, const Holder& holder) {
    if (!p.replaces) return Status::ok();
    const std::string owner = sql::owner_of(holder);
    const std::string clear =
        "replacement_owner = NULL, replacement_host = NULL, replacement_pid = NULL, "
        "replacement_since = NULL, replacement_until = NULL";
    if (p.outcome == kVerified) {
        // Fenced on this holder's mark: a replacement it never claimed, or one a person took
        // from it, does not mark the old record.
        std::vector<Result> got;
        life::Target held;
        held.pager = p.replaces;
        const Result r = db_->run_all(
            {{"UPDATE pagers SET replaced_by = ?, replace_reason = ?, " + clear +
                  " WHERE id = ? AND replaced_by IS NULL AND replacement_owner = ? RETURNING id",
              {str(p.id), p.replace_reason, str(p.replaces), owner}},
             // The capcodes the old pager held are the new one's now.
             life::move(life::Kind::Replace, now(), held, "pager = ?", {str(p.id)})},
            &got);
        if (!r.ok()) return fail("record the pager", r);
        if (got[0].rows.size() != 1)
            return fail("record the pager", "register record " + str(p.replaces) +
                                                " is not being replaced by this station's run");
        return Status::ok();
    }
    // Never sent a byte: the capcodes went back to the old record with the rows' settling.
    // Otherwise they are in doubt, and the mark stays until a person settles them.
    if (!p.image_sha256.empty()) return Status::ok();
    const Result r = db_->run("UPDATE pagers SET " + clear +
                                  " WHERE id = ? AND replacement_owner = ? AND replaced_by IS NULL",
                              {str(p.replaces), owner});
    return r.ok() ? Status::ok() : fail("record the pager", r);
}

Status Register::mark_overwritten(const PagerRecord& p) {
    // Only a write that reached the pager (its image was recorded) overwrote what it held.
    if (p.image_sha256.empty() || seated_.empty()) return Status::ok();
    std::vector<Statement> marks;
    for (std::int64_t old : seated_)
        if (old != p.id)
            marks.push_back(
                {"UPDATE pagers SET overwritten_by = ?, overwritten_at = ? WHERE id = "
                 "? AND overwritten_by IS NULL",
                 {str(p.id), p.time, str(old)}});
    if (Result r = db_->run_all(marks); !r.ok()) return fail("record the pager", r);
    return Status::ok();
}

}  // namespace qrv47::reg
