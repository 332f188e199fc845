// The register shared by a shop's stations: an existing PostgreSQL server through libpq.
#include <libpq-fe.h>

#include <cstring>

#include "register/database.h"
#include "register/location.h"

namespace qrv47::reg {

namespace {

// SQLSTATEs the register acts on.
constexpr const char* kUniqueViolation = "23505";
constexpr const char* kSerializationFailure = "40001";
constexpr const char* kDeadlock = "40P01";
constexpr int kConnectTimeoutSeconds = 10;

// The program's statements use `?`; libpq numbers its parameters $1, $2 ...  Only the
// program's own constant text passes through here.
std::string numbered(const std::string& sql) {
    std::string out;
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += "$" + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

std::string trimmed(const char* text) {
    std::string s = text ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

class PostgresDatabase : public Database {
public:
    explicit PostgresDatabase(PGconn* conn) : conn_(conn) {}
    ~PostgresDatabase() override { PQfinish(conn_); }

    Result run(const std::string& sql, const std::vector<Value>& values) override {
        std::vector<const char*> params;
        for (const Value& v : values) params.push_back(v ? v->c_str() : nullptr);
        PGresult* res = PQexecParams(conn_, numbered(sql).c_str(), static_cast<int>(params.size()),
                                     nullptr, params.data(), nullptr, nullptr, 0);
        Result r;
        const ExecStatusType st = PQresultStatus(res);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
            for (int i = 0; i < PQntuples(res); ++i) {
                Row row;
                for (int c = 0; c < PQnfields(res); ++c)
                    row.push_back(PQgetisnull(res, i, c) ? std::nullopt
                                                         : Value(PQgetvalue(res, i, c)));
                r.rows.push_back(std::move(row));
            }
        } else {
            const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
            r.failure = state && std::strcmp(state, kUniqueViolation) == 0 ? Failure::Duplicate
                        : state && (std::strcmp(state, kSerializationFailure) == 0 ||
                                    std::strcmp(state, kDeadlock) == 0)
                            ? Failure::Busy
                            : Failure::Other;
            r.message = trimmed(res ? PQresultErrorMessage(res) : PQerrorMessage(conn_));
            if (r.message.empty()) r.message = trimmed(PQerrorMessage(conn_));
        }
        PQclear(res);
        return r;
    }

    Result begin_write() override { return run("BEGIN", {}); }
    const char* serial_key() const override { return "BIGSERIAL PRIMARY KEY"; }
    // Two programs creating the tables at once would trip over each other's catalogue rows.
    Result lock_schema() override { return run("SELECT pg_advisory_xact_lock(4747001)", {}); }
    std::string describe() const override {
        return std::string("PostgreSQL ") + PQhost(conn_) + ":" + PQport(conn_) + "/" + PQdb(conn_);
    }

private:
    PGconn* conn_;
};

}  // namespace

std::unique_ptr<Database> open_postgres(const std::string& location, Status& error) {
    // A station whose server is gone says so within seconds instead of waiting on TCP.
    std::string conninfo = libpq_conninfo(location);
    const std::string timeout = "connect_timeout=" + std::to_string(kConnectTimeoutSeconds);
    if (conninfo.find("connect_timeout") == std::string::npos) {
        if (location_kind(location) == LocationKind::PostgresKeywords)
            conninfo += " " + timeout;
        else
            conninfo += std::string(conninfo.find('?') == std::string::npos ? "?" : "&") + timeout;
    }
    PGconn* conn = PQconnectdb(conninfo.c_str());
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
        // libpq may quote the text it was given; the password stays out of every message.
        error = Status::error(
            "cannot reach the PostgreSQL register (" + redacted(location) + "): " +
            without_secrets(trimmed(conn ? PQerrorMessage(conn) : "out of memory"), location));
        PQfinish(conn);
        return nullptr;
    }
    auto d = std::make_unique<PostgresDatabase>(conn);
    // The register's messages are read by operators; the server's notices are not.
    d->run("SET client_min_messages = error", {});
    return d;
}

}  // namespace qrv47::reg
