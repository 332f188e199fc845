// Every front end that programs pagers takes one road (pipeline::PagerRun): the same fault
// must end the same way whichever drives it - the log line's outcome, the register's record
// and what became of the capcode.  qrv47ctl's batch is run in-process (one board, and two
// simulated boards), the window's board runner without the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/args.h"
#include "cli/cli_operator.h"
#include "cli/commands.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "pipeline/board_runner.h"
#include "register_engines.h"
#include "sim/pager_memory.h"
#include "station/gang_batch.h"
#include "station_process.h"
#include "tablefile/table_file.h"

namespace qrv47 {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;

enum class Driver { CliOneBoard, CliBoards, BoardRunner };
const Driver kDrivers[] = {Driver::CliOneBoard, Driver::CliBoards, Driver::BoardRunner};
const char* name_of(Driver d) {
    switch (d) {
        case Driver::CliOneBoard:
            return "qrv47ctl, one board";
        case Driver::CliBoards:
            return "qrv47ctl, two boards";
        case Driver::BoardRunner:
            return "board runner";
    }
    return "";
}

// What one pager left behind, as the front ends must agree on it.
struct Seen {
    bool failed = false;      // the front end reported a failure
    std::string logged;       // the log line's outcome; empty for no line
    std::string recorded;     // the register's last record: its outcome and detail
    std::string capcode_row;  // the capcode's row in the register afterwards; "none"
    bool operator==(const Seen& o) const {
        return failed == o.failed && logged == o.logged && recorded == o.recorded &&
               capcode_row == o.capcode_row;
    }
};
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << (s.failed ? "failed" : "ok") << ", logged " << s.logged << ", recorded "
               << s.recorded << ", capcode " << s.capcode_row;
}

template <typename Engine>
class FrontEnds : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        char tmpl[] = "/tmp/qrv47-front-ends-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // A fresh register, table and log for one run; `capcode` is the table's capcode 1.
    void fresh(const std::string& run, std::uint32_t capcode) {
        base = dir + "/" + run;
        std::filesystem::create_directory(base);
        table = base + "/t.tbl";
        log = base + "/run.csv";
        image = assemble_default_image(default_tables());
        store_capcode(image, 0, capcode);
        ASSERT_TRUE(write_table_file(table, image).is_ok());
        std::string why;
        engines.push_back(std::make_unique<Engine>());
        reg_location = engines.back()->create(why);
        ASSERT_FALSE(reg_location.empty()) << why;
        Status error;
        reg = reg::Register::open(reg_location, error);
        ASSERT_TRUE(reg) << error.message();
    }

    // The simulated pagers of the run: the default pager, or one whose memory is erased
    // (its identity is no QRV47's: the checks ask, and No declines it).
    void seat(bool erased) {
        if (!erased) return;
        const std::string bytes(2048, '\xFF');
        for (const char* k : {".1", ".2", ""}) std::ofstream(base + "/mem" + k) << bytes;
    }

    // `port`: a board on a pseudo-terminal instead of a simulated pager.
    bool run_cli(Driver d, int count = 1, const std::string& port = {}) {
        std::vector<std::string> words = {"batch",      table,
                                          "--increase", "1",
                                          "--count",    std::to_string(count),
                                          "--link",     "usb",
                                          "--register", reg_location,
                                          "--log",      log,
                                          "-q",         port.empty() ? "--no" : "--yes"};
        if (port.empty()) {
            words.push_back("--simulate=" + base + "/mem");
        } else {
            words.push_back("--port");
            words.push_back(port);
        }
        if (d == Driver::CliBoards)
            for (const char* p : {"/dev/ttyUSB0", "/dev/ttyUSB1"}) {
                words.push_back("--port");
                words.push_back(p);
            }
        const cli::ParsedArgs p = cli::parse_args(words);
        EXPECT_TRUE(p.args) << p.error;
        if (!p.args) return false;
        cli::CliOperator op(p.args->answer);
        op.set_verbosity(-1);
        return cli::run_batch(*p.args, op, /*keep_in_file=*/false) == cli::kOk;
    }

    bool run_board(int count = 1, const std::string& port = {}) {
        station::GangLedger ledger(image, {true, false}, count, {});
        EXPECT_TRUE(
            ledger.log().open(log, station::LogContext{table, "usb-simulated", "", "bench", "t"}));
        station::BoardSetup setup;
        setup.link.link = LinkType::Usb;
        setup.link.simulate = port.empty();
        if (port.empty()) setup.link.memfile = base + "/mem";
        setup.link.register_location = reg_location;
        setup.board = port.empty() ? "/dev/ttyUSB0" : port;
        setup.folder = base;
        setup.program = "qrv47";
        setup.version = "test";
        setup.table = table;
        setup.image = image;
        setup.increased = {true, false};
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        std::string failure;
        station::BoardRunner::Listener listener;
        // A pager that comes back holding capcodes the register knows is written over.
        listener.ask = [](const std::string&) { return true; };
        listener.done = [&](const std::string& why, bool, bool) {
            std::lock_guard<std::mutex> lock(mutex);
            if (!why.empty()) failure = why;
            done = true;
            ended.notify_all();
        };
        {
            station::BoardRunner board(ledger, setup, listener);
            for (int n = 0; n < count; ++n) {
                done = false;
                EXPECT_TRUE(board.write());
                std::unique_lock<std::mutex> lock(mutex);
                ended.wait(lock, [&] { return done; });
            }
        }
        return failure.empty();
    }

    Seen run(Driver d, std::uint32_t capcode) {
        Seen s;
        s.failed = !(d == Driver::BoardRunner ? run_board() : run_cli(d));
        std::istringstream in(slurp(log));
        std::string line, last;
        for (int n = 0; std::getline(in, line); ++n)
            if (n > 0) last = line;
        if (!last.empty()) {
            // time,pager,capcode1,capcode2,outcome,...
            std::size_t at = 0;
            for (int k = 0; k < 4; ++k) at = last.find(',', at) + 1;
            s.logged = last.substr(at, last.find(',', at) - at);
        }
        std::vector<reg::PagerRecord> found;
        EXPECT_TRUE(reg->find(reg::Filter{}, found).is_ok());
        s.recorded = found.empty() ? "none" : found.back().outcome + " " + found.back().detail;
        std::optional<reg::Reservation> row;
        EXPECT_TRUE(reg->row_of(capcode, row).is_ok());
        s.capcode_row = row ? row->state : "none";
        return s;
    }

    static std::string slurp(const std::string& path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    Engine engine;
    std::vector<std::unique_ptr<Engine>> engines;
    std::string location, dir, base, table, log, reg_location;
    PagerImage image{};
    std::unique_ptr<reg::Register> reg;
};

using Engines = ::testing::Types<PostgresEngine, SqliteEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(FrontEnds, Engines, EngineNames);

// A fault (the row) ends the same in every front end (the columns).
TYPED_TEST(FrontEnds, AFaultEndsTheSameWhicheverFrontEndMeetsIt) {
    constexpr std::uint32_t kStart = 1200000;
    struct Case {
        const char* fault;
        bool erased;            // the seated pager's memory is erased: No at its check
        std::uint32_t capcode;  // the table's capcode 1
        bool held;              // a verified pager holds that capcode already
        Seen expected;
    };
    const Case cases[] = {
        {"none", false, kStart, false, {false, "ok", "verified ok", "programmed"}},
        // Nothing was sent: a failed record, the capcode free again.
        {"declined at the checks",
         true,
         kStart,
         false,
         {true, "declined", "failed declined", "none"}},
        // The last capcode is taken: the register gives none, nothing is written or logged.
        {"no capcode left", false, kMaxCapcode, true, {true, "", "verified ok", "programmed"}},
    };
    int run = 0;
    for (const Case& c : cases) {
        for (Driver d : kDrivers) {
            this->fresh("run" + std::to_string(++run), c.capcode);
            if (c.held) {
                // A verified pager of an earlier run holds the table's capcode.
                ASSERT_FALSE(this->run(Driver::CliOneBoard, c.capcode).failed);
                std::filesystem::remove(this->log);
            }
            this->seat(c.erased);
            EXPECT_EQ(this->run(d, c.capcode), c.expected) << c.fault << ", " << name_of(d);
        }
    }
}

// After a pager that failed once its write began, the pager seated next decides: the failed
// one again (it holds the failed capcode) gets that capcode back; a fresh one gets the next,
// and the failed pager's capcode stays in doubt for a person to settle.  The same in
// qrv47ctl's batch and the window's board runner.
TYPED_TEST(FrontEnds, AfterAFailureTheSamePagerRetriesAndAFreshOneMovesOn) {
    constexpr std::uint32_t kStart = 1250000;
    int run = 0;
    for (Driver d : {Driver::CliOneBoard, Driver::BoardRunner}) {
        for (bool fresh_pager : {false, true}) {
            const std::string what = std::string(name_of(d)) + (fresh_pager ? ", fresh" : ", same");
            this->fresh("retry" + std::to_string(++run), kStart);
            sim::PagerMemory* memory = nullptr;
            std::atomic<bool> first{true};
            // The first pager's last block: its verify is made to fail.  The same pager keeps
            // what was written but one byte; a fresh one is what is seated next instead.
            testing::Board board(0, false, [&](int address, int length, int) {
                if (!first || address + length < 1024) return;
                first = false;
                if (fresh_pager)
                    *memory = sim::PagerMemory::factory(assemble_default_image(default_tables()));
                else
                    memory->write(0x200, static_cast<std::uint8_t>(~memory->read(0x200)));
            });
            ASSERT_TRUE(board.opened.is_ok()) << board.opened.message();
            memory = &board.memory;
            const std::string port = board.sim->device_path();
            if (d == Driver::BoardRunner)
                EXPECT_FALSE(this->run_board(2, port)) << what;
            else
                EXPECT_FALSE(this->run_cli(d, 2, port)) << what;

            std::vector<reg::PagerRecord> found;
            ASSERT_TRUE(this->reg->find(reg::Filter{}, found).is_ok());
            ASSERT_EQ(found.size(), 2u) << what;
            std::sort(
                found.begin(), found.end(),
                [](const reg::PagerRecord& a, const reg::PagerRecord& b) { return a.id < b.id; });
            EXPECT_EQ(found[0].detail, "verify-error") << what;
            EXPECT_EQ(found[0].capcodes[0].value, kStart) << what;
            EXPECT_EQ(found[1].outcome, reg::kVerified) << what << ": " << found[1].message;
            EXPECT_EQ(found[1].capcodes[0].value, fresh_pager ? kStart + 1 : kStart) << what;
            std::optional<reg::Reservation> row;
            ASSERT_TRUE(this->reg->row_of(kStart, row).is_ok());
            ASSERT_TRUE(row) << what;
            EXPECT_EQ(row->state, fresh_pager ? reg::kInDoubt : reg::kProgrammed) << what;
        }
    }
}

// A board of qrv47ctl's gang that never answers leaves a trace like any failed pager: its pager
// is on record in the register and in the production log under the board's name, unwritten,
// while the summary names the board as never started (Boards.TheSummaryNames...).
TYPED_TEST(FrontEnds, ABoardThatNeverAnswersLeavesItsFailureOnRecord) {
    this->fresh("silent", 1260000);
    std::vector<std::unique_ptr<testing::Board>> boards;
    std::vector<std::string> words = {
        "batch", this->table,  "--increase",       "1",     "--count", "2", "--link",
        "usb",   "--register", this->reg_location, "--log", this->log, "-q"};
    for (int k = 0; k < 2; ++k) {
        boards.push_back(std::make_unique<testing::Board>());
        ASSERT_TRUE(boards.back()->opened.is_ok()) << boards.back()->opened.message();
        boards.back()->thread.reset();  // nothing answers behind its pty
        words.push_back("--port");
        words.push_back(boards.back()->sim->device_path());
    }
    const cli::ParsedArgs p = cli::parse_args(words);
    ASSERT_TRUE(p.args) << p.error;
    cli::CliOperator op(std::nullopt);
    EXPECT_EQ(cli::run_batch(*p.args, op, false), cli::kFailed);
    std::vector<reg::PagerRecord> found;
    ASSERT_TRUE(this->reg->find(reg::Filter{}, found).is_ok());
    ASSERT_EQ(found.size(), 2u);
    for (const reg::PagerRecord& r : found) {
        EXPECT_EQ(r.detail, "not-written") << r.message;
        EXPECT_NE(r.port.find("/dev/"), std::string::npos) << r.port;
    }
    const std::string log = this->slurp(this->log);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3) << log;  // a header, two boards
}

}  // namespace
}  // namespace qrv47
