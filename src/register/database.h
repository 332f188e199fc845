#pragma once
// The little a register needs from a SQL database, so that the register's rules are written
// once over SQLite and PostgreSQL alike.  Statements are the program's own constant text with
// `?` for every value; values always travel as bound parameters, never inside the text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

namespace qrv47::reg {

// One bound value; nullopt is SQL NULL.
using Value = std::optional<std::string>;
using Row = std::vector<Value>;

// Why a statement failed, where the register acts on it.
enum class Failure { None, Duplicate, Busy, Other };

struct Result {
    Failure failure = Failure::None;
    std::string message;  // with failure: the database's own words
    std::vector<Row> rows;
    bool ok() const { return failure == Failure::None; }
};

class Database {
public:
    virtual ~Database() = default;

    // Runs one statement with its values bound in order.
    virtual Result run(const std::string& sql, const std::vector<Value>& values = {}) = 0;
    // A transaction that takes the write lock at once (SQLite: BEGIN IMMEDIATE), so two
    // writers queue up instead of failing half-way.
    virtual Result begin_write() = 0;
    // Column type of the records' running number: the engines spell it differently.
    virtual const char* serial_key() const = 0;
    // Serialises the creation of the schema between processes inside the open transaction.
    virtual Result lock_schema() = 0;
    // "SQLite /path" or "PostgreSQL host/db", for messages.
    virtual std::string describe() const = 0;
};

// `path`: created when missing (its folder must exist).
std::unique_ptr<Database> open_sqlite(const std::string& path, Status& error);
// `url`: a libpq connection URI, postgresql://user@host:port/database?...
std::unique_ptr<Database> open_postgres(const std::string& url, Status& error);

}  // namespace qrv47::reg
