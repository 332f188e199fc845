// The register shared by a shop's stations: an existing PostgreSQL server through libpq.
//
// Nothing here waits without a bound.  The connection is made and every statement run
// without blocking, waiting on the socket in short steps: a statement the server has not
// answered within kAnswerSeconds (a stopped server, a cable pulled) or one the front end
// cancels (Ctrl+C) gives up the connection at once, so the process ends or goes on within
// seconds.  A cancel request is not sent: it needs the server to answer too.  The server side
// is bounded as well (statement, lock and idle-in-transaction time-outs, TCP keepalives),
// unless the location sets them itself.  A connection found broken is opened again before the
// next statement that starts a piece of work (never in the middle of a transaction).
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "register/database.h"
#include "register/location.h"

namespace qrv47::reg {

namespace {

// SQLSTATEs the register acts on.
constexpr const char* kUniqueViolation = "23505";
constexpr const char* kSerializationFailure = "40001";
constexpr const char* kDeadlock = "40P01";
constexpr const char* kLockTimeout = "55P03";
constexpr const char* kUnknownStatement = "26000";
// Statements prepared per connection at most: the program's own texts are fewer; a text
// built with changing parts beyond this is run unprepared.
constexpr std::size_t kMostPrepared = 200;
constexpr int kConnectTimeoutSeconds = 10;
// The server gives up a statement after 20 s (kSessionDefaults); the station waits for that
// answer until the call's limit before it gives up the connection.
constexpr int kAnswerSeconds = kCallSeconds;
// One wait on the socket between two looks at the cancel check.
constexpr int kStepMs = 100;

// Settings of the connection the program makes unless the location names them.
struct Default {
    const char* name;
    const char* value;
};
constexpr Default kConnectionDefaults[] = {
    {"connect_timeout", "10"},    {"keepalives", "1"},       {"keepalives_idle", "10"},
    {"keepalives_interval", "5"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "20000"},
};
constexpr Default kSessionDefaults[] = {
    {"statement_timeout", "20s"},
    {"lock_timeout", "15s"},
    {"idle_in_transaction_session_timeout", "60s"},
};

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

bool starts(const std::string& sql, const char* word) {
    return sql.compare(0, std::strlen(word), word) == 0;
}

bool is_end(const std::string& sql) {
    return starts(sql, "COMMIT") || starts(sql, "ROLLBACK");
}

// Transaction control and settings are cheap to parse and are not all preparable.
bool worth_preparing(const std::string& sql) {
    for (const char* word : {"SELECT", "INSERT", "UPDATE", "DELETE", "WITH"})
        if (starts(sql, word)) return true;
    return false;
}

using Clock = std::chrono::steady_clock;

class PostgresDatabase : public Database {
public:
    PostgresDatabase(std::string conninfo, std::string url)
        : conninfo_(std::move(conninfo)), url_(std::move(url)) {}
    ~PostgresDatabase() override { drop(); }

    // Empty on success, else why not.
    std::string connect() {
        drop();
        // Connecting and the session's settings share one limit: the call's, when it has one.
        const auto limit = bounded(Clock::now() + std::chrono::seconds(kAnswerSeconds));
        // A station whose server is gone says so within seconds instead of waiting on TCP.
        // The defaults come before the location, which libpq expands in place of dbname: what
        // the location sets itself wins, however it is written.
        std::vector<const char*> keywords, values;
        for (const Default& d : kConnectionDefaults) {
            keywords.push_back(d.name);
            values.push_back(d.value);
        }
        keywords.push_back("dbname");
        values.push_back(conninfo_.c_str());
        keywords.push_back(nullptr);
        values.push_back(nullptr);
        conn_ = PQconnectStartParams(keywords.data(), values.data(), 1);
        if (!conn_) return "out of memory";
        if (PQstatus(conn_) == CONNECTION_BAD) return give_up();
        const auto deadline =
            std::min(limit, Clock::now() + std::chrono::seconds(kConnectTimeoutSeconds + 2));
        PostgresPollingStatusType st = PGRES_POLLING_WRITING;
        while (st != PGRES_POLLING_OK) {
            if (st == PGRES_POLLING_FAILED) return give_up();
            const short events = st == PGRES_POLLING_READING ? POLLIN : POLLOUT;
            if (!wait_socket(events, deadline)) {
                drop();
                return cancelled_ ? "cancelled" : "the server did not answer in time";
            }
            st = PQconnectPoll(conn_);
        }
        PQsetnonblocking(conn_, 1);
        // The register's messages are read by operators; the server's notices are not.
        std::vector<Statement> settings{{"SET client_min_messages = error", {}}};
        for (const Default& d : kSessionDefaults)
            if (url_.find(d.name) == std::string::npos)
                settings.push_back({std::string("SET ") + d.name + " = '" + d.value + "'", {}});
        std::vector<Result> none;
        const Clock::time_point call = call_deadline_;
        call_deadline_ = limit;
        const Result r = pipeline(settings, none);
        call_deadline_ = call;
        return r.ok() ? std::string() : r.message;
    }

    Result run(const std::string& sql, const std::vector<Value>& values) override {
        std::vector<Result> results;
        Result r = pipeline({{sql, values}}, results);
        if (!r.ok()) return r;
        return std::move(results.front());
    }

    Result run_all(const std::vector<Statement>& statements,
                   std::vector<Result>* results) override {
        std::vector<Result> local;
        return pipeline(statements, results ? *results : local);
    }

    Result each(const std::string& sql, const std::vector<Value>& values,
                const std::function<bool(const Row&)>& on_row) override {
        // Rows are streamed one statement at a time; what waits to be sent goes first.
        if (!waiting_.empty()) {
            std::vector<Result> none;
            if (Result r = pipeline({}, none); !r.ok()) return r;
        }
        return stream(sql, values, on_row);
    }

    Result begin_write(bool durable) override {
        // Sent with the transaction's first statement: a transaction costs one exchange with
        // the server fewer.  Its failure is that statement's.
        waiting_.push_back({"BEGIN", {}});
        if (!durable) waiting_.push_back({"SET LOCAL synchronous_commit = off", {}});
        return {};
    }
    const char* serial_key() const override { return "BIGSERIAL PRIMARY KEY"; }
    // A sequence object: stations writing at once never wait for each other on it, and it
    // never goes back by itself (only a restore or a standby shows an older value).
    std::vector<std::string> sequence_schema() const override {
        return {
            "CREATE SEQUENCE IF NOT EXISTS register_sequence",
            "CREATE OR REPLACE FUNCTION register_sequence_bump() RETURNS trigger LANGUAGE plpgsql "
            "AS 'BEGIN PERFORM nextval(''register_sequence''); RETURN NULL; END'",
            "DROP TRIGGER IF EXISTS capcodes_sequence ON capcodes",
            "CREATE TRIGGER capcodes_sequence AFTER INSERT OR UPDATE OR DELETE ON capcodes FOR "
            "EACH STATEMENT EXECUTE FUNCTION register_sequence_bump()",
        };
    }
    std::vector<std::string> capcode_check_schema(const std::string& check) const override {
        return {"ALTER TABLE capcodes ADD CONSTRAINT capcodes_life CHECK (" + check + ")"};
    }
    const char* identity_sql() const override {
        return "SELECT id, (SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM "
               "register_sequence) FROM register_identity";
    }
    const char* now_sql() const override {
        return "CAST(EXTRACT(EPOCH FROM clock_timestamp()) AS BIGINT)";
    }
    // Two programs creating the tables at once would trip over each other's catalogue rows.
    Result lock_schema() override { return run("SELECT pg_advisory_xact_lock(4747001)", {}); }
    std::string describe() const override {
        if (!conn_) return "PostgreSQL " + host_;
        return std::string("PostgreSQL ") + PQhost(conn_) + ":" + PQport(conn_) + "/" + PQdb(conn_);
    }
    bool lost() const override { return !conn_ || PQstatus(conn_) == CONNECTION_BAD; }
    void set_cancel_check(std::function<bool()> cancel) override { cancel_ = std::move(cancel); }
    void set_deadline(Clock::time_point deadline) override { call_deadline_ = deadline; }

    void remember_name() {
        if (conn_) host_ = std::string(PQhost(conn_)) + ":" + PQport(conn_) + "/" + PQdb(conn_);
    }

private:
    // Runs what waits and then `statements` in one pipeline: everything is sent, then every
    // answer read, so the batch waits for the network once.  The server runs them in order
    // and skips the rest after a failure.  Statements the program runs again and again are
    // prepared once per connection and then run by name: the server parses and plans them
    // once, not for every pager.
    Result pipeline(const std::vector<Statement>& statements, std::vector<Result>& results) {
        results.clear();
        std::vector<Statement> batch;
        batch.swap(waiting_);
        const std::size_t first = batch.size();  // the caller's first statement
        batch.insert(batch.end(), statements.begin(), statements.end());
        if (batch.empty()) return {};
        bool ends = false;
        for (const Statement& s : batch) ends = ends || is_end(s.sql);
        if (lost()) {
            // A transaction cut by the loss is over on the server: its end is a no-op here.
            if (in_transaction_) {
                if (ends) in_transaction_ = false;
                return lost_result("the connection to the server was lost");
            }
            if (std::string why = connect(); !why.empty()) return lost_result(why);
        }
        if (!PQenterPipelineMode(conn_)) return broken();
        struct Answer {
            std::size_t statement;
            std::string preparing;  // the name this answer prepares, else empty
        };
        std::vector<Answer> answers;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const Statement& s = batch[i];
            std::vector<const char*> params;
            for (const Value& v : s.values) params.push_back(v ? v->c_str() : nullptr);
            const int count = static_cast<int>(params.size());
            const std::string text = numbered(s.sql);
            std::string name;
            if (const auto known = prepared_.find(s.sql); known != prepared_.end()) {
                name = known->second;
            } else if (preparing_ && worth_preparing(s.sql) && prepared_.size() < kMostPrepared) {
                // A fresh name each time: a name whose preparing failed is never met again.
                name = "qrv47_" + std::to_string(++names_made_);
                if (!PQsendPrepare(conn_, name.c_str(), text.c_str(), count, nullptr))
                    return broken();
                answers.push_back({i, name});
            }
            const int sent = name.empty() ? PQsendQueryParams(conn_, text.c_str(), count, nullptr,
                                                              params.data(), nullptr, nullptr, 0)
                                          : PQsendQueryPrepared(conn_, name.c_str(), count,
                                                                params.data(), nullptr, nullptr, 0);
            if (!sent) return broken();
            answers.push_back({i, ""});
        }
        if (!PQpipelineSync(conn_)) return broken();
        const auto deadline = bounded(Clock::now() + std::chrono::seconds(kAnswerSeconds));
        while (PQflush(conn_) == 1)
            if (!wait_socket(POLLOUT | POLLIN, deadline)) return abandoned();

        std::vector<Result> got(batch.size());
        std::vector<bool> ran(batch.size(), false);
        std::size_t at = 0;  // the answer being read; each one ends with a null result
        for (;;) {
            while (PQisBusy(conn_)) {
                if (!wait_socket(POLLIN, deadline)) return abandoned();
                if (!PQconsumeInput(conn_)) return broken();
            }
            PGresult* res = PQgetResult(conn_);
            if (!res) {
                // More ends than answers: the connection broke under the pipeline.
                if (++at > answers.size() || lost()) return broken();
                continue;
            }
            const ExecStatusType st = PQresultStatus(res);
            if (st == PGRES_PIPELINE_SYNC) {
                PQclear(res);
                break;
            }
            if (st != PGRES_PIPELINE_ABORTED && at < answers.size()) {
                const Answer& a = answers[at];
                bool stopped = false;
                take(res, nullptr, stopped, got[a.statement]);
                if (a.preparing.empty())
                    ran[a.statement] = true;
                else if (got[a.statement].ok())
                    prepared_[batch[a.statement].sql] = a.preparing;
            }
            PQclear(res);
        }
        if (!PQexitPipelineMode(conn_)) return broken();

        // The transaction's state follows what the server ran, in order.
        for (std::size_t i = 0; i < batch.size() && (ran[i] || !got[i].ok()); ++i) {
            if (starts(batch[i].sql, "BEGIN") && got[i].ok()) in_transaction_ = true;
            if (is_end(batch[i].sql)) in_transaction_ = false;
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            Result& r = got[i];
            if (r.ok() && ran[i]) {
                if (i >= first) results.push_back(std::move(r));
                continue;
            }
            if (r.ok()) r.message = "the server did not run the statement";  // never expected
            if (r.failure == Failure::None) r.failure = Failure::Other;
            if (lost()) r.failure = Failure::Lost;
            if (r.unknown_statement) {
                // Something between here and the server (a pooler handing each transaction to
                // another server process) loses prepared statements: from now on they are run
                // unprepared, and this one failure is said.
                prepared_.clear();
                preparing_ = false;
            }
            return r;
        }
        if (lost()) return lost_result(trimmed(PQerrorMessage(conn_)));
        return {};
    }

    // One statement whose rows are handed on one at a time, never all kept.
    Result stream(const std::string& sql, const std::vector<Value>& values,
                  const std::function<bool(const Row&)>& on_row) {
        Result r;
        if (lost()) {
            if (in_transaction_) return lost_result("the connection to the server was lost");
            if (std::string why = connect(); !why.empty()) return lost_result(why);
        }
        std::vector<const char*> params;
        for (const Value& v : values) params.push_back(v ? v->c_str() : nullptr);
        if (!PQsendQueryParams(conn_, numbered(sql).c_str(), static_cast<int>(params.size()),
                               nullptr, params.data(), nullptr, nullptr, 0))
            return lost_result(trimmed(PQerrorMessage(conn_)));
        PQsetSingleRowMode(conn_);
        const auto deadline = bounded(Clock::now() + std::chrono::seconds(kAnswerSeconds));
        while (PQflush(conn_) == 1)
            if (!wait_socket(POLLOUT | POLLIN, deadline)) return abandoned();
        bool stopped = false;  // the caller's row handler said stop: the rest is drained
        for (;;) {
            while (PQisBusy(conn_)) {
                if (!wait_socket(POLLIN, deadline)) return abandoned();
                if (!PQconsumeInput(conn_)) return lost_result(trimmed(PQerrorMessage(conn_)));
            }
            PGresult* res = PQgetResult(conn_);
            if (!res) break;
            take(res, &on_row, stopped, r);
            PQclear(res);
        }
        if (lost() && r.ok()) return lost_result(trimmed(PQerrorMessage(conn_)));
        if (!r.ok() && lost()) r.failure = Failure::Lost;
        return r;
    }

    // libpq could not send or read: the connection is given up and said lost.
    Result broken() {
        const std::string why = trimmed(PQerrorMessage(conn_));
        drop();
        return lost_result(why);
    }

    void take(PGresult* res, const std::function<bool(const Row&)>* on_row, bool& stopped,
              Result& r) {
        const ExecStatusType st = PQresultStatus(res);
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_SINGLE_TUPLE) {
            for (int i = 0; i < PQntuples(res); ++i) {
                Row row;
                for (int c = 0; c < PQnfields(res); ++c)
                    row.push_back(PQgetisnull(res, i, c) ? std::nullopt
                                                         : Value(PQgetvalue(res, i, c)));
                if (!on_row)
                    r.rows.push_back(std::move(row));
                else if (!stopped && !(*on_row)(row))
                    stopped = true;
            }
            return;
        }
        if (!r.ok()) return;  // the first error is the one that tells
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        auto is = [state](const char* code) { return state && std::strcmp(state, code) == 0; };
        r.failure = is(kUniqueViolation) ? Failure::Duplicate
                    : is(kSerializationFailure) || is(kDeadlock) || is(kLockTimeout)
                        ? Failure::Busy
                        : Failure::Other;
        r.serialization = is(kSerializationFailure) || is(kDeadlock);
        r.unknown_statement = is(kUnknownStatement);
        r.message = trimmed(PQresultErrorMessage(res));
        if (r.message.empty()) r.message = trimmed(PQerrorMessage(conn_));
    }

    // `own`, or the call's limit when that comes first.
    Clock::time_point bounded(Clock::time_point own) const {
        return call_deadline_ == Clock::time_point{} ? own : std::min(own, call_deadline_);
    }

    // Waits until the socket is ready, in short steps; false when the deadline passed or the
    // front end cancelled.
    bool wait_socket(short events, Clock::time_point deadline) {
        cancelled_ = false;
        for (;;) {
            if (cancel_ && cancel_()) {
                cancelled_ = true;
                return false;
            }
            if (Clock::now() >= deadline) return false;
            pollfd p{PQsocket(conn_), events, 0};
            const int n = ::poll(&p, 1, kStepMs);
            if (n > 0) return true;
            if (n < 0 && errno != EINTR) return true;  // PQ calls will say what is wrong
        }
    }

    // The server did not answer in time, or the front end cancelled: the connection is given
    // up (the server ends the transaction when it sees it gone).
    Result abandoned() {
        const std::string why = cancelled_ ? "cancelled while waiting for the server"
                                           : "the server did not answer within the register's "
                                             "time limit of " +
                                                 std::to_string(kAnswerSeconds) + " s";
        drop();
        return lost_result(why);
    }

    Result lost_result(const std::string& why) {
        Result r;
        r.failure = Failure::Lost;
        r.message = why.empty() ? "the connection to the server was lost" : why;
        return r;
    }

    std::string give_up() {
        const std::string why = trimmed(PQerrorMessage(conn_));
        drop();
        return why.empty() ? "cannot connect" : why;
    }

    void drop() {
        if (conn_) PQfinish(conn_);
        conn_ = nullptr;
        prepared_.clear();  // a server's prepared statements live as long as its connection
    }

    std::string conninfo_;
    std::string url_;
    std::string host_;
    PGconn* conn_ = nullptr;
    bool in_transaction_ = false;
    std::vector<Statement> waiting_;  // sent with the next statement (a transaction's BEGIN)
    std::unordered_map<std::string, std::string> prepared_;  // statement text -> its name
    unsigned long names_made_ = 0;
    bool preparing_ = true;  // false once the server lost a statement prepared on it
    bool cancelled_ = false;
    std::function<bool()> cancel_;
    Clock::time_point call_deadline_{};  // the register call's limit; none when default
};

}  // namespace

std::unique_ptr<Database> open_postgres(const std::string& location, Status& error,
                                        CallClock::time_point deadline) {
    const std::string conninfo = libpq_conninfo(location);
    auto d = std::make_unique<PostgresDatabase>(conninfo, location);
    d->set_deadline(deadline);
    if (std::string why = d->connect(); !why.empty()) {
        // libpq may quote the text it was given; the password stays out of every message.
        error = Status::error("cannot reach the PostgreSQL register (" + redacted(location) +
                              "): " + without_secrets(why, location));
        return nullptr;
    }
    d->remember_name();
    d->set_deadline({});
    return d;
}

}  // namespace qrv47::reg
