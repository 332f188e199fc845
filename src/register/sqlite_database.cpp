// The register's embedded engine: SQLite's C library on a file of the program folder.
#include <fcntl.h>
#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "fileio/private_file.h"
#include "register/database.h"

namespace qrv47::reg {

namespace {

// Several processes on one file wait for one another this long before a statement gives up
// (the register's message then names the file and what to do); one pager's bookkeeping holds
// the lock for milliseconds.
constexpr int kBusyTimeoutMs = 15000;

class SqliteDatabase : public Database {
public:
    SqliteDatabase(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
    ~SqliteDatabase() override { sqlite3_close(db_); }

    Result run(const std::string& sql, const std::vector<Value>& values) override {
        Result r;
        Result done = each(sql, values, [&r](const Row& row) {
            r.rows.push_back(row);
            return true;
        });
        if (!done.ok()) return done;
        return r;
    }

    Result each(const std::string& sql, const std::vector<Value>& values,
                const std::function<bool(const Row&)>& on_row) override {
        Result r;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return failed(r);
        for (std::size_t i = 0; i < values.size(); ++i) {
            const int at = static_cast<int>(i) + 1;
            const int rc =
                values[i] ? sqlite3_bind_text(stmt, at, values[i]->c_str(),
                                              static_cast<int>(values[i]->size()), SQLITE_TRANSIENT)
                          : sqlite3_bind_null(stmt, at);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(stmt);
                return failed(r);
            }
        }
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) {
                sqlite3_finalize(stmt);
                return failed(r);
            }
            Row row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = sqlite3_column_text(stmt, c);
                row.push_back(text ? Value(reinterpret_cast<const char*>(text)) : std::nullopt);
            }
            if (!on_row(row)) break;
        }
        sqlite3_finalize(stmt);
        return r;
    }

    Result begin_write(bool durable) override {
        // In WAL mode the level applies to each commit; a durable commit later puts the
        // earlier ones on the disk too.
        if (durable != durable_) {
            if (Result r =
                    run(durable ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", {});
                !r.ok())
                return r;
            durable_ = durable;
        }
        return run("BEGIN IMMEDIATE", {});
    }
    const char* serial_key() const override { return "INTEGER PRIMARY KEY AUTOINCREMENT"; }
    // One writer at a time: the sequence is a column of the identity's one row.
    std::vector<std::string> sequence_schema() const override {
        std::vector<std::string> out;
        for (const char* event : {"INSERT", "UPDATE", "DELETE"})
            out.push_back(std::string("CREATE TRIGGER IF NOT EXISTS capcodes_sequence_") + event +
                          " AFTER " + event +
                          " ON capcodes BEGIN UPDATE register_identity SET sequence = sequence + "
                          "1; END");
        return out;
    }
    // SQLite adds no constraint to a table it has: the table is made again with the check and
    // the rows copied (the register makes its indexes and triggers again after this).
    std::vector<std::string> capcode_check_schema(const std::string& check) const override {
        return {
            "CREATE TABLE capcodes_checked (capcode BIGINT PRIMARY KEY, state TEXT NOT NULL, "
            "station TEXT NOT NULL, pid INTEGER NOT NULL, since BIGINT NOT NULL, pager BIGINT, "
            "owner TEXT NOT NULL DEFAULT '', lease_until BIGINT NOT NULL DEFAULT 0, job BIGINT, "
            "replaces BIGINT, CONSTRAINT capcodes_life CHECK (" +
                check + "))",
            "INSERT INTO capcodes_checked (capcode, state, station, pid, since, pager, owner, "
            "lease_until, job, replaces) SELECT capcode, state, station, pid, since, pager, "
            "owner, lease_until, job, replaces FROM capcodes",
            "DROP TABLE capcodes",
            "ALTER TABLE capcodes_checked RENAME TO capcodes",
        };
    }
    const char* identity_sql() const override {
        return "SELECT id, sequence FROM register_identity";
    }
    // The file is one machine's: its own clock, read inside the statement.
    const char* now_sql() const override { return "CAST(strftime('%s', 'now') AS INTEGER)"; }
    // BEGIN IMMEDIATE already keeps every other writer out.
    Result lock_schema() override { return {}; }
    std::string describe() const override { return "SQLite " + path_; }

private:
    Result failed(Result& r) {
        const int code = sqlite3_extended_errcode(db_);
        r.failure = code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY
                        ? Failure::Duplicate
                    : (code & 0xFF) == SQLITE_BUSY || (code & 0xFF) == SQLITE_LOCKED
                        ? Failure::Busy
                        : Failure::Other;
        r.message = sqlite3_errmsg(db_);
        return r;
    }

    sqlite3* db_;
    std::string path_;
    bool durable_ = true;  // synchronous=FULL, as opened
};

// Switching a file to WAL needs it to itself for a moment.  Connections opening a fresh file
// at once (a gang's boards) each hold a shared lock while they ask for that, and SQLite then
// answers busy at once rather than wait (its rule against deadlock): so the switch is asked
// again, within the same wait as any other lock.  A file that cannot be WAL (in memory, on a
// filesystem without shared memory) keeps the mode it answers with, as before.
Result switch_to_wal(SqliteDatabase& d) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (int attempt = 1;; ++attempt) {
        Result r = d.run("PRAGMA journal_mode=WAL", {});
        if (r.failure != Failure::Busy || Clock::now() >= until) return r;
        // Staggered by the attempt, so the connections do not meet again and again.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + attempt % 7 * 3));
    }
}

}  // namespace

std::unique_ptr<Database> open_sqlite(const std::string& path, Status& error) {
    // SQLite's name for a database that lives in memory only (a rehearsal with no register
    // yet): there is no file to make, and one made by that name would be left in the folder
    // the program was started from.
    const bool in_memory = path == ":memory:";
    // The register holds customers' pagers: its file, and the journal SQLite makes beside it
    // with the file's mode, are the user's alone.
    if (Status s = in_memory ? Status::ok()
                             : fileio::check_named_folder(fileio::folder_of(path),
                                                          "the register's folder");
        !s) {
        error = Status::error("cannot open the register " + path + ": " + s.message());
        return nullptr;
    }
    // A process's connections to one file share its POSIX locks, and closing any descriptor
    // of the file drops them all: a file opened only to give it its mode, then closed, would
    // free the locks this process's other connections hold (a gang's boards), and another
    // station would write under them.  So the file is made here only when it does not exist
    // yet (no connection of this process can hold it then), under a lock that keeps this
    // process's other openings out until the connection is made; an existing file is never
    // opened but by SQLite.
    static std::mutex opening;
    sqlite3* db = nullptr;
    int rc = SQLITE_OK;
    {
        std::lock_guard<std::mutex> one_at_a_time(opening);
        if (!in_memory)
            (void)fileio::open_private(path, O_RDWR | O_CREAT | O_EXCL | O_NOCTTY | O_NONBLOCK);
        rc = sqlite3_open_v2(path.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    }
    if (rc != SQLITE_OK) {
        error = Status::error("cannot open the register " + path + ": " +
                              (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    auto d = std::make_unique<SqliteDatabase>(db, path);
    // Readers do not wait for a writer, and a commit is on the disk when it returns: a
    // capcode marked writing must survive a power cut before the pager gets its first byte.
    for (const bool wal : {true, false}) {
        if (const Result r = wal ? switch_to_wal(*d) : d->run("PRAGMA synchronous=FULL", {});
            !r.ok()) {
            error = Status::error("cannot open the register " + path + ": " + r.message);
            return nullptr;
        }
    }
    return d;
}

}  // namespace qrv47::reg
