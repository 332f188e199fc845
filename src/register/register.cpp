#include "register/register.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "register/database.h"

namespace qrv47::reg {

namespace {

// The highest capcode a pager takes (21 bits).
constexpr std::uint32_t kHighestCapcode = 2097151;
// A reservation that loses a race is tried again with the next free value; this many losses
// in a row means something else is wrong.
constexpr int kAttempts = 200;

const char* const kPagerColumns =
    "id, time_utc, station, user_name, program, version, link, port, table_file, image_sha256, "
    "capcode1, capcode2, capcode3, capcode4, capcode5, capcode6, enabled, increased, identity, "
    "outcome, detail, message, backup";

std::string text(const Value& v) {
    return v ? *v : std::string();
}

long long number(const Value& v) {
    return v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
}

std::string str(long long n) {
    return std::to_string(n);
}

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
    return p;
}

bool holds_enabled(const PagerRecord& p, std::uint32_t capcode) {
    for (const CapcodeSlot& s : p.capcodes)
        if (s.enabled && s.value == capcode) return true;
    return false;
}

// The capcodes at or above `wanted` already taken, in order: the first gap is free.
Result taken_from(Database& db, std::uint32_t wanted) {
    return db.run("SELECT capcode FROM capcodes WHERE capcode >= ? ORDER BY capcode",
                  {str(wanted)});
}

std::uint32_t first_gap(const Result& taken, std::uint32_t wanted) {
    std::uint64_t next = wanted;
    for (const Row& r : taken.rows) {
        if (static_cast<std::uint64_t>(number(r[0])) != next) break;
        ++next;
    }
    return next > kHighestCapcode ? kHighestCapcode + 1 : static_cast<std::uint32_t>(next);
}

}  // namespace

std::string utc_text(std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

bool valid_since(const std::string& t) {
    // YYYY-MM-DD, optionally followed by THH:MM:SSZ as the register writes it.
    const std::string shape = "dddd-dd-ddTdd:dd:ddZ";
    if (t.size() != 10 && t.size() != shape.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (shape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != shape[i]) return false;
    }
    return true;
}

std::unique_ptr<Register> Register::open(const std::string& location, Status& error) {
    // A location that is neither a server nor a path would otherwise become a new file here.
    if (std::string problem = location_problem(location); !problem.empty()) {
        error = Status::error(problem);
        return nullptr;
    }
    std::unique_ptr<Database> db = is_postgres_location(location) ? open_postgres(location, error)
                                                                  : open_sqlite(location, error);
    if (!db) return nullptr;
    auto reg = std::make_unique<Register>(std::move(db));
    if (Status s = reg->set_up(); !s) {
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

Status Register::set_up() {
    // The usual case, a register of this version, costs one read and no lock.
    Result v = db_->run("SELECT MAX(version) FROM schema_version");
    if (!v.ok() || v.rows.empty() || !v.rows[0][0]) {
        if (Result r = db_->begin_write(); !r.ok()) return fail("be set up", r.message);
        if (Result r = db_->lock_schema(); !r.ok()) return fail("be set up", r.message);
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
            if (Result r = db_->run(sql); !r.ok()) return fail("be set up", r.message);
        v = db_->run("SELECT MAX(version) FROM schema_version");
        if (!v.ok()) return fail("be set up", v.message);
        if (v.rows.empty() || !v.rows[0][0]) {
            if (Result r = db_->run("INSERT INTO schema_version (version) VALUES (?)",
                                    {str(kSchemaVersion)});
                !r.ok())
                return fail("be set up", r.message);
        }
        if (Result r = db_->run("COMMIT"); !r.ok()) return fail("be set up", r.message);
        v = db_->run("SELECT MAX(version) FROM schema_version");
        if (!v.ok() || v.rows.empty()) return fail("be read", v.message);
    }
    const long long version = number(v.rows[0][0]);
    if (version > kSchemaVersion)
        return Status::error("the register (" + db_->describe() + ") has schema version " +
                             str(version) + ", newer than this program understands (" +
                             str(kSchemaVersion) +
                             "); update qrv47 on this station before using that register");
    return Status::ok();
}

Status Register::release_stale(const Holder& holder, const std::function<bool(int)>& alive,
                               std::time_t now, int& released) {
    released = 0;
    if (Result r = db_->begin_write(); !r.ok()) return fail("release reservations", r.message);
    const Result mine =
        db_->run("SELECT capcode, pid FROM capcodes WHERE state = 'reserved' AND station = ?",
                 {holder.station});
    if (!mine.ok()) return fail("release reservations", mine.message);
    for (const Row& row : mine.rows) {
        const int pid = static_cast<int>(number(row[1]));
        if (pid == holder.pid || alive(pid)) continue;
        const Result d = db_->run(
            "DELETE FROM capcodes WHERE capcode = ? AND state = 'reserved' RETURNING capcode",
            {text(row[0])});
        if (!d.ok()) return fail("release reservations", d.message);
        released += static_cast<int>(d.rows.size());
    }
    const Result old =
        db_->run("DELETE FROM capcodes WHERE state = 'reserved' AND since < ? RETURNING capcode",
                 {str(now - kStaleAfterSeconds)});
    if (!old.ok()) return fail("release reservations", old.message);
    released += static_cast<int>(old.rows.size());
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail("release reservations", r.message);
    return Status::ok();
}

Status Register::reserve(std::uint32_t wanted, const Holder& holder, std::time_t now,
                         Taken& taken) {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (Result r = db_->begin_write(); !r.ok()) {
            if (r.failure != Failure::Busy) return fail("reserve a capcode", r.message);
            db_->run("ROLLBACK");
            continue;
        }
        const Result t = taken_from(*db_, wanted);
        if (!t.ok()) return fail("reserve a capcode", t.message);
        const std::uint32_t free = first_gap(t, wanted);
        if (free > kHighestCapcode) {
            db_->run("ROLLBACK");
            return Status::error("no capcode is free from " + str(wanted) + " up to " +
                                 str(kHighestCapcode) + " in the register");
        }
        const Result ins = db_->run(
            "INSERT INTO capcodes (capcode, state, station, pid, since) "
            "VALUES (?, 'reserved', ?, ?, ?)",
            {str(free), holder.station, str(holder.pid), str(now)});
        if (!ins.ok()) {
            if (ins.failure == Failure::Other) return fail("reserve a capcode", ins.message);
            // Another station took it between our read and our insert: look again.
            db_->run("ROLLBACK");
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt % 5));
            continue;
        }
        if (Result r = db_->run("COMMIT"); !r.ok()) {
            if (r.failure == Failure::Other) return fail("reserve a capcode", r.message);
            db_->run("ROLLBACK");
            continue;
        }
        taken = {free, wanted};
        return Status::ok();
    }
    return Status::error("the register (" + db_->describe() + ") stayed too busy to reserve a " +
                         "capcode");
}

Status Register::first_free(std::uint32_t wanted, Taken& taken) {
    const Result t = taken_from(*db_, wanted);
    if (!t.ok()) return fail("be read", t.message);
    taken = {first_gap(t, wanted), wanted};
    return Status::ok();
}

Status Register::release(std::uint32_t capcode, const Holder& holder) {
    const Result d = db_->run(
        "DELETE FROM capcodes WHERE capcode = ? AND state = 'reserved' AND station = ? AND pid = ?",
        {str(capcode), holder.station, str(holder.pid)});
    return d.ok() ? Status::ok() : fail("release capcode " + str(capcode), d.message);
}

Status Register::record(PagerRecord& p, const Holder& holder) {
    if (Result r = db_->begin_write(); !r.ok()) return fail("record the pager", r.message);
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
    const Result ins = db_->run(
        "INSERT INTO pagers (time_utc, station, user_name, program, version, link, port, "
        "table_file, image_sha256, capcode1, capcode2, capcode3, capcode4, capcode5, capcode6, "
        "enabled, increased, identity, outcome, detail, message, backup) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
        values);
    if (!ins.ok() || ins.rows.empty()) return fail("record the pager", ins.message);
    p.id = number(ins.rows[0][0]);
    const bool verified = p.outcome == kVerified;
    std::string clash;
    for (const CapcodeSlot& s : p.capcodes) {
        if (!s.increased) continue;
        const std::vector<Value> key{str(s.value), holder.station, str(holder.pid)};
        if (!verified) {
            const Result d = db_->run(
                "DELETE FROM capcodes WHERE capcode = ? AND state = 'reserved' AND station = ? "
                "AND pid = ?",
                key);
            if (!d.ok()) return fail("release capcode " + str(s.value), d.message);
            continue;
        }
        const Result u = db_->run(
            "UPDATE capcodes SET state = 'programmed', pager = ? WHERE capcode = ? AND "
            "state = 'reserved' AND station = ? AND pid = ? RETURNING capcode",
            {str(p.id), str(s.value), holder.station, str(holder.pid)});
        if (!u.ok()) return fail("record capcode " + str(s.value), u.message);
        if (!u.rows.empty()) continue;
        // The reservation was lost (released as stale while the pager took its time): the
        // capcode is claimed now, unless someone else has it, which must be said.
        const Result c = db_->run(
            "INSERT INTO capcodes (capcode, state, station, pid, since, pager) "
            "VALUES (?, 'programmed', ?, ?, ?, ?) ON CONFLICT DO NOTHING RETURNING capcode",
            {str(s.value), holder.station, str(holder.pid), str(std::time(nullptr)), str(p.id)});
        if (!c.ok()) return fail("record capcode " + str(s.value), c.message);
        if (c.rows.empty()) clash += (clash.empty() ? "" : ", ") + str(s.value);
    }
    if (Result r = db_->run("COMMIT"); !r.ok()) return fail("record the pager", r.message);
    if (!clash.empty())
        return Status::error("capcode " + clash +
                             " was recorded, but another pager holds it in the register too");
    return Status::ok();
}

Status Register::find(const Filter& f, std::vector<PagerRecord>& out) {
    std::string sql = std::string("SELECT ") + kPagerColumns + " FROM pagers WHERE 1 = 1";
    std::vector<Value> values;
    if (f.capcode) {
        sql +=
            " AND (capcode1 = ? OR capcode2 = ? OR capcode3 = ? OR capcode4 = ? OR "
            "capcode5 = ? OR capcode6 = ?)";
        for (int s = 0; s < 6; ++s) values.push_back(str(*f.capcode));
    }
    if (!f.since.empty()) {
        sql += " AND time_utc >= ?";
        values.push_back(f.since);
    }
    if (!f.station.empty()) {
        sql += " AND station = ?";
        values.push_back(f.station);
    }
    if (!f.outcome.empty()) {
        sql += " AND outcome = ?";
        values.push_back(f.outcome);
    }
    sql += " ORDER BY id";
    const Result r = db_->run(sql, values);
    if (!r.ok()) return fail("be read", r.message);
    out.clear();
    for (const Row& row : r.rows) {
        PagerRecord p = record_of(row);
        // A capcode in a switched-off slot was never received by that pager.
        if (f.capcode && !holds_enabled(p, *f.capcode)) continue;
        out.push_back(std::move(p));
    }
    return Status::ok();
}

Status Register::holder_of(std::uint32_t capcode, std::optional<PagerRecord>& out) {
    out.reset();
    const Result r = db_->run(std::string("SELECT ") + kPagerColumns +
                                  " FROM pagers WHERE id = (SELECT pager FROM capcodes WHERE "
                                  "capcode = ? AND state = 'programmed')",
                              {str(capcode)});
    if (!r.ok()) return fail("be read", r.message);
    if (!r.rows.empty()) out = record_of(r.rows[0]);
    return Status::ok();
}

Status Register::reservations(std::vector<Reservation>& out) {
    const Result r = db_->run(
        "SELECT capcode, station, pid, since FROM capcodes WHERE state = 'reserved' "
        "ORDER BY capcode");
    if (!r.ok()) return fail("be read", r.message);
    out.clear();
    for (const Row& row : r.rows)
        out.push_back({static_cast<std::uint32_t>(number(row[0])), text(row[1]),
                       static_cast<int>(number(row[2])), static_cast<std::time_t>(number(row[3]))});
    return Status::ok();
}

}  // namespace qrv47::reg
