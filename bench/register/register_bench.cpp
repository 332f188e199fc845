// The register of a busy shop after a few years: a million pagers, each holding its own
// capcode.  Measures, on SQLite and (with QRV47_TEST_POSTGRES) PostgreSQL:
//   - a lookup by capcode (what `qrv47ctl register --capcode` and a single write's question
//     cost), target <= 10 ms;
//   - the memory a full listing adds while it streams every record, target <= 30 MB;
//   - one batch pager's bookkeeping (reserve, mark writing, record; each commit durable) with
//     all those capcodes taken, target <= 2 ms.
// The million rows are made by the database itself in one statement each.
//
// Usage: register_bench [records [folder]]   (default 1000000 records, in /tmp)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "image/capcode.h"
#include "image/default_tables.h"
#include "register/database.h"
#include "register/register.h"
#include "station/register_batch.h"

namespace {

using namespace qrv47;
using Wall = std::chrono::steady_clock;

constexpr std::uint32_t kFirst = 100000;  // the shop's capcodes run from here up

long rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

double ms_since(Wall::time_point t0) {
    return std::chrono::duration<double, std::milli>(Wall::now() - t0).count();
}

// The median of this disk's own flush (write a block, fdatasync), where the register lives:
// a durable commit cannot be cheaper, and each pager has two (the mark before its first byte
// and its record), so the per-pager figure is read against twice this.
double disk_flush_ms(const std::string& folder) {
    const std::string path = folder + "/flush-probe";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return -1;
    std::vector<double> times;
    const std::string block(4096, 'x');
    for (int i = 0; i < 101; ++i) {
        if (::pwrite(fd, block.data(), block.size(), (i % 16) * 4096) < 0) break;
        const auto t0 = Wall::now();
        if (::fdatasync(fd) != 0) break;
        times.push_back(ms_since(t0));
    }
    ::close(fd);
    ::unlink(path.c_str());
    if (times.empty()) return -1;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

const char* verdict(bool met) {
    return met ? "met" : "MISSED";
}

// The numbers from..to as rows of `i`, in the engine's own way.
std::string numbers(bool postgres, long from, long to) {
    return postgres ? "SELECT i FROM generate_series(" + std::to_string(from) + ", " +
                          std::to_string(to) + ") AS g(i)"
                    : "WITH RECURSIVE g(i) AS (SELECT " + std::to_string(from) +
                          " UNION ALL SELECT i + 1 FROM g WHERE i < " + std::to_string(to) +
                          ") SELECT i FROM g";
}

// In one transaction, in statements of kChunk rows: each stays well inside the statement
// time-out the program sets on PostgreSQL.
bool fill(reg::Database& db, bool postgres, long n) {
    constexpr long kChunk = 100000;
    auto run = [&](const std::string& sql) {
        const reg::Result r = db.run(sql, {});
        if (!r.ok()) std::fprintf(stderr, "filling the register: %s\n", r.message.c_str());
        return r.ok();
    };
    if (!run("BEGIN")) return false;
    for (long from = 1; from <= n; from += kChunk) {
        const long to = std::min(n, from + kChunk - 1);
        if (!run("INSERT INTO pagers (time_utc, station, user_name, program, version, link, "
                 "port, table_file, image_sha256, capcode1, capcode2, capcode3, capcode4, "
                 "capcode5, capcode6, enabled, increased, identity, outcome, detail, message, "
                 "backup) SELECT '2026-01-01T00:00:00Z', 'bench' || (i % 7), 'ann', 'qrv47ctl', "
                 "'1.0', 'usb', '/dev/ttyUSB0', '/srv/site.tbl', '" +
                 std::string(64, 'a') + "', " + std::to_string(kFirst) +
                 " + i - 1, 500, 0, 0, 0, 0, 3, 1, 'QRV47V1.0 1.23', 'verified', 'ok', "
                 "'Verify Success!', '' FROM (" +
                 numbers(postgres, from, to) + ") AS n"))
            return false;
        if (!run("INSERT INTO capcodes (capcode, state, station, pid, since, pager, owner, "
                 "lease_until) SELECT capcode1, 'programmed', station, 1, 0, id, 'bench', 0 "
                 "FROM pagers WHERE id >= " +
                 std::to_string(from) + " AND id <= " + std::to_string(to)))
            return false;
    }
    return run("COMMIT") && run("ANALYZE");
}

bool measure(const char* engine, const std::string& location, bool postgres, long n) {
    Status error;
    auto reg = reg::Register::open(location, error);  // makes the schema
    if (!reg) return std::fprintf(stderr, "%s\n", error.message().c_str()), false;
    {
        auto db =
            postgres ? reg::open_postgres(location, error) : reg::open_sqlite(location, error);
        if (!db) return std::fprintf(stderr, "%s\n", error.message().c_str()), false;
        const auto t0 = Wall::now();
        if (!fill(*db, postgres, n)) return false;
        std::printf("%s: %ld records made in %.1f s\n", engine, n, ms_since(t0) / 1000);
    }

    // Lookups of capcodes spread over the whole register.
    std::mt19937 random(47);
    constexpr int kLookups = 200;
    double worst = 0, total = 0;
    for (int i = 0; i < kLookups; ++i) {
        reg::Filter f;
        f.capcode = kFirst + static_cast<std::uint32_t>(random() % n);
        std::vector<reg::PagerRecord> found;
        std::optional<reg::PagerRecord> holder;
        const auto t0 = Wall::now();
        if (Status s = reg->find(f, found); !s || found.size() != 1)
            return std::fprintf(stderr, "lookup: %s\n", s.message().c_str()), false;
        if (Status s = reg->holder_of(*f.capcode, holder); !s || !holder)
            return std::fprintf(stderr, "holder: %s\n", s.message().c_str()), false;
        const double ms = ms_since(t0);
        worst = std::max(worst, ms);
        total += ms;
    }
    std::printf(
        "  lookup by capcode (find + holder): %.3f ms average, %.3f ms worst "
        "(target 10 ms: %s)\n",
        total / kLookups, worst, verdict(worst <= 10));

    // The check before every write: the capcodes a pager on the board holds, looked up at
    // once (one held by a verified pager, the others unknown).
    worst = total = 0;
    for (int i = 0; i < kLookups; ++i) {
        const std::uint32_t held = kFirst + static_cast<std::uint32_t>(random() % n);
        std::vector<reg::CapcodeUse> uses;
        const auto t0 = Wall::now();
        if (Status s = reg->uses_of({held, 500, 7, 8, 9, 10}, uses); !s || uses.size() != 1)
            return std::fprintf(stderr, "returned pager: %s\n", s.message().c_str()), false;
        const double ms = ms_since(t0);
        worst = std::max(worst, ms);
        total += ms;
    }
    std::printf(
        "  returned-pager check (six capcodes, one query): %.3f ms average, %.3f ms worst "
        "(target 10 ms: %s)\n",
        total / kLookups, worst, verdict(worst <= 10));

    // The whole listing, streamed.
    const long before = rss_kib();
    long peak = before, seen = 0;
    auto t0 = Wall::now();
    if (Status s = reg->find({},
                             [&](const reg::PagerRecord&) {
                                 if (++seen % 10000 == 0) peak = std::max(peak, rss_kib());
                                 return true;
                             });
        !s)
        return std::fprintf(stderr, "listing: %s\n", s.message().c_str()), false;
    const double grew_mb = (peak - before) / 1024.0;
    std::printf("  full listing: %ld records in %.1f s, memory grew %.1f MB (target 30 MB: %s)\n",
                seen, ms_since(t0) / 1000, grew_mb, verdict(grew_mb <= 30));

    // A batch continuing past the shop's taken capcodes, and one starting below them all.
    PagerImage image = assemble_default_image(default_tables());
    constexpr int kPagers = 1000;
    station::BatchRegister batch(*reg, {"benchstation", static_cast<int>(::getpid()), "bench"},
                                 false, {true, false});
    const station::RecordContext context{
        "register_bench", "0", {"site.tbl", "usb", "/dev/ttyUSB0", "bench", "bench"}};
    double take_ms = 0, mark_ms = 0, record_ms = 0;
    auto pager = [&]() -> bool {
        std::vector<std::string> notes;
        auto step = Wall::now();
        if (Status s = batch.take(image, notes); !s)
            return std::fprintf(stderr, "%s\n", s.message().c_str()), false;
        take_ms += ms_since(step);
        step = Wall::now();
        if (Status s = batch.begin_writing(image); !s)
            return std::fprintf(stderr, "%s\n", s.message().c_str()), false;
        mark_ms += ms_since(step);
        step = Wall::now();
        station::PagerFacts facts;
        facts.time = std::time(nullptr);
        facts.image = image;
        facts.written = image;
        facts.detail = "ok";
        facts.increased = {true, false};
        reg::PagerRecord record = station::make_record(facts, context);
        if (Status s = batch.settle(record); !s)
            return std::fprintf(stderr, "%s\n", s.message().c_str()), false;
        record_ms += ms_since(step);
        store_capcode(image, 0, read_capcode_value(image, 0) + 1);
        return true;
    };
    store_capcode(image, 0, kFirst + static_cast<std::uint32_t>(n));
    // The average is the figure: it carries the engine's occasional long commit (SQLite's
    // checkpoint of its log into the file) spread over the pagers.
    std::vector<double> each;
    t0 = Wall::now();
    for (int i = 0; i < kPagers; ++i) {
        const auto p0 = Wall::now();
        if (!pager()) return false;
        each.push_back(ms_since(p0));
    }
    const double per_pager = ms_since(t0) / kPagers;
    std::sort(each.begin(), each.end());
    std::printf(
        "  batch pager with %ld capcodes taken: %.3f ms on average over %d pagers (reserve + "
        "mark writing + record, durable; target 2 ms: %s)\n",
        n, per_pager, kPagers, verdict(per_pager <= 2));
    std::printf("    of which: reserve %.3f ms, mark writing %.3f ms, record %.3f ms\n",
                take_ms / kPagers, mark_ms / kPagers, record_ms / kPagers);
    std::printf("    a pager's own: median %.3f ms, 95th percentile %.3f ms, worst %.3f ms\n",
                each[each.size() / 2], each[each.size() * 95 / 100], each.back());
    store_capcode(image, 0, kFirst);
    t0 = Wall::now();
    if (!pager()) return false;
    std::printf(
        "  a batch starting below all of them: %.1f ms for its first pager (it passes "
        "over %ld taken capcodes once; the next pagers cost as above)\n",
        ms_since(t0), n + kPagers);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
    const long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    if (n < 1 || n > 1900000)
        return std::fprintf(stderr, "usage: register_bench [records [folder]]\n"), 2;
    // A folder on another disk (or /dev/shm, to see the program's own part without the flushes).
    std::string tmpl = std::string(argc > 2 ? argv[2] : "/tmp") + "/qrv47-register-bench-XXXXXX";
    if (!mkdtemp(tmpl.data())) return std::perror("mkdtemp"), 1;
    const std::string folder = tmpl;
    std::printf("this disk's flush (4 KiB write + fdatasync) in %s: median %.3f ms\n",
                folder.c_str(), disk_flush_ms(folder));
    const bool sqlite_ok = measure("SQLite", folder + "/register.sqlite", false, n);
    std::filesystem::remove_all(folder);
    if (!sqlite_ok) return 1;

    const char* url = std::getenv("QRV47_TEST_POSTGRES");
    if (!url || !*url) {
        std::printf(
            "PostgreSQL: not measured (QRV47_TEST_POSTGRES names no server; see "
            "scripts/postgres-test-server.sh)\n");
        return 0;
    }
    Status error;
    auto admin = reg::open_postgres(url, error);
    if (!admin) return std::fprintf(stderr, "%s\n", error.message().c_str()), 1;
    const std::string schema = "qrv47_regbench" + std::to_string(::getpid());
    admin->run("CREATE SCHEMA " + schema, {});
    const std::string base = url;
    const bool pg_ok = measure("PostgreSQL",
                               base + (base.find('?') == std::string::npos ? "?" : "&") +
                                   "options=-csearch_path%3D" + schema,
                               true, n);
    admin->run("DROP SCHEMA " + schema + " CASCADE", {});
    return pg_ok ? 0 : 1;
}
