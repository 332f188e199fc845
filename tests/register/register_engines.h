#pragma once
// A fresh, empty register on each engine for every test.  SQLite lives in a scratch file;
// PostgreSQL in a schema of its own on the server QRV47_TEST_POSTGRES names (see
// scripts/postgres-test-server.sh), dropped afterwards.  Without a reachable server the
// PostgreSQL cases are skipped, except under CI=true, where they fail.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "in_ci.h"
#include "register/database.h"
#include "register/register.h"

namespace qrv47::testing {

// Where no server can be had: a skip locally, a failure in CI.
#define QRV47_NEED_SERVER(why)                                                                   \
    do {                                                                                         \
        if (::qrv47::testing::in_ci()) FAIL() << (why) << " (CI must run the PostgreSQL cases)"; \
        GTEST_SKIP() << (why) << "; start one with scripts/postgres-test-server.sh";             \
    } while (0)

class SqliteEngine {
public:
    static constexpr const char* kName = "SQLite";
    // Empty when the engine cannot be had, with the reason in `why`.
    std::string create(std::string& why) {
        (void)why;
        char tmpl[] = "/tmp/qrv47-register-XXXXXX";
        dir_ = mkdtemp(tmpl);
        return dir_ + "/register.sqlite";
    }
    ~SqliteEngine() {
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }

private:
    std::string dir_;
};

class PostgresEngine {
public:
    static constexpr const char* kName = "PostgreSQL";
    std::string create(std::string& why) {
        const char* url = std::getenv("QRV47_TEST_POSTGRES");
        if (!url || !*url) {
            why = "QRV47_TEST_POSTGRES names no PostgreSQL server";
            return {};
        }
        Status error;
        admin_ = reg::open_postgres(url, error);
        if (!admin_) {
            why = "no PostgreSQL server answers at QRV47_TEST_POSTGRES: " + error.message();
            return {};
        }
        static std::atomic<int> counter{0};
        // Unique beyond this process too: a station remembers each register it used by its
        // location (its sequence), and a later test process with this one's pid would
        // otherwise meet an earlier run's register at the same place.
        static const unsigned run = std::random_device{}();
        schema_ = "qrv47_t" + std::to_string(::getpid()) + "_" + std::to_string(run) + "_" +
                  std::to_string(counter++);
        // The schema's name is the test's own, never input.
        admin_->run("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        if (const reg::Result r = admin_->run("CREATE SCHEMA " + schema_); !r.ok()) {
            why = "cannot create a schema: " + r.message;
            return {};
        }
        const std::string base = url;
        return base + (base.find('?') == std::string::npos ? "?" : "&") +
               "options=-csearch_path%3D" + schema_;
    }
    ~PostgresEngine() {
        if (admin_ && !schema_.empty())
            admin_->run("DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
    }

private:
    std::unique_ptr<reg::Database> admin_;
    std::string schema_;
};

}  // namespace qrv47::testing
