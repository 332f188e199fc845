#pragma once
// The little a register needs from a SQL database, so that the register's rules are written
// once over SQLite and PostgreSQL alike.  Statements are the program's own constant text with
// `?` for every value; values always travel as bound parameters, never inside the text.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

namespace qrv47::reg {

// How long one call of the register may take, reconnecting and trying again included: a
// frozen server, a pulled cable or a server being restarted costs a station this at most.
inline constexpr int kCallSeconds = 25;
using CallClock = std::chrono::steady_clock;

// One bound value; nullopt is SQL NULL.
using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// Why a statement failed, where the register acts on it.
// Lost: the connection to the server broke (the register may be opened again).
enum class Failure { None, Duplicate, Busy, Lost, Other };

struct Result {
    Failure failure = Failure::None;
    std::string message;             // with failure: the database's own words
    bool serialization = false;      // a Busy failure that is over at once (a deadlock victim)
    bool unknown_statement = false;  // the server no longer knows a prepared statement
    std::vector<Row> rows;
    bool ok() const { return failure == Failure::None; }
};

// A statement and its values, for run_all().
struct Statement {
    std::string sql;
    std::vector<Value> values;
};

class Database {
public:
    virtual ~Database() = default;

    // Runs one statement with its values bound in order.
    virtual Result run(const std::string& sql, const std::vector<Value>& values = {}) = 0;
    // Runs the statements in order, in one exchange with the server where the engine can (a
    // pager's bookkeeping then waits for the network once, not once per statement).  Stops at
    // the first that fails and returns its failure; the ones after it are not run.  `results`,
    // when given, receives the result of each statement that ran.
    virtual Result run_all(const std::vector<Statement>& statements,
                           std::vector<Result>* results = nullptr) {
        if (results) results->clear();
        for (const Statement& s : statements) {
            Result r = run(s.sql, s.values);
            if (!r.ok()) return r;
            if (results) results->push_back(std::move(r));
        }
        return {};
    }
    // Runs a query and hands its rows to `each` one at a time, without keeping them (memory
    // stays flat in the number of rows); `each` returns false to stop.
    virtual Result each(const std::string& sql, const std::vector<Value>& values,
                        const std::function<bool(const Row&)>& on_row) = 0;
    // The database's clock as SQL, in whole seconds since 1970: leases are measured on it.
    virtual const char* now_sql() const = 0;
    // The connection is gone: nothing more can be run on it.
    virtual bool lost() const { return false; }
    // Asked while waiting for the server; true cancels the statement.
    virtual void set_cancel_check(std::function<bool()> cancel) { (void)cancel; }
    // Every wait for the server, connecting again included, ends by `deadline` (the register
    // call's limit); a default time point lifts it.
    virtual void set_deadline(CallClock::time_point deadline) { (void)deadline; }
    // A transaction that takes the write lock at once (SQLite: BEGIN IMMEDIATE), so two
    // writers queue up instead of failing half-way.
    // `durable` false: this transaction's commit may be lost in a power cut (a reservation:
    // nothing was sent with it), and it need not wait for the disk.
    virtual Result begin_write(bool durable = true) = 0;
    // Column type of the records' running number: the engines spell it differently.
    virtual const char* serial_key() const = 0;
    // The register's sequence: what creates it, bumped by every change of a capcode's row
    // (triggers, so no path that changes a row can miss it), and a query of the register's id
    // and the sequence's value.
    virtual std::vector<std::string> sequence_schema() const = 0;
    virtual const char* identity_sql() const = 0;
    // What makes the engine itself refuse a capcode row that breaks `check` (SQL of a CHECK),
    // on a `capcodes` table made without it.  Its indexes and the sequence's triggers may be
    // gone afterwards: the caller makes them again.
    virtual std::vector<std::string> capcode_check_schema(const std::string& check) const = 0;
    // Serialises the creation of the schema between processes inside the open transaction.
    virtual Result lock_schema() = 0;
    // "SQLite /path" or "PostgreSQL host/db", for messages.
    virtual std::string describe() const = 0;
};

// `path`: created when missing (its folder must exist).
std::unique_ptr<Database> open_sqlite(const std::string& path, Status& error);
// `url`: a libpq connection URI, postgresql://user@host:port/database?...  Connecting ends
// by `deadline` when one is given, else within kCallSeconds.
std::unique_ptr<Database> open_postgres(const std::string& url, Status& error,
                                        CallClock::time_point deadline = {});

}  // namespace qrv47::reg
