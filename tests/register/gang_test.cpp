// One station with several programmer boards: one qrv47ctl batch with a --port per board,
// each board a simulated one answering on a pseudo-terminal from a thread of its own, the
// boards sharing one register and one table.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "image/capcode.h"
#include "image/default_tables.h"
#include "register/register.h"
#include "register_engines.h"
#include "station_process.h"
#include "tablefile/table_file.h"

namespace qrv47::reg {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;
using namespace qrv47::testing;

constexpr std::uint32_t kStart = 1300000;

template <typename Engine>
class Gang : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        char tmpl[] = "/tmp/qrv47-gang-XXXXXX";
        dir = mkdtemp(tmpl);
        table = dir + "/gang.tbl";
        log = dir + "/gang.csv";
        output = dir + "/out.txt";
        PagerImage image = assemble_default_image(default_tables());
        store_capcode(image, 0, kStart);
        ASSERT_TRUE(write_table_file(table, image).is_ok());
        Status error;
        reg = Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // `delays`: one board per entry, its answer delay in ms; a negative one never answers.
    void start(const std::vector<int>& delays, int pagers,
               const std::vector<std::string>& more = {}) {
        // A board's one pager takes every pager of the board: it comes back holding the last
        // capcode, which --yes writes over.
        std::vector<std::string> args = {QRV47CTL,
                                         "batch",
                                         table,
                                         "--increase",
                                         "1",
                                         "--count",
                                         std::to_string(pagers),
                                         "--link",
                                         "usb",
                                         "--register",
                                         location,
                                         "--log",
                                         log,
                                         "-q",
                                         "--yes"};
        for (int d : delays) {
            boards.push_back(std::make_unique<Board>(d < 0 ? 0 : d));
            ASSERT_TRUE(boards.back()->opened.is_ok()) << boards.back()->opened.message();
            // A board that never answers: nothing runs behind its pty.
            if (d < 0) boards.back()->thread.reset();
            args.push_back("--port");
            ports.push_back(boards.back()->sim->device_path());
            args.push_back(ports.back());
        }
        args.insert(args.end(), more.begin(), more.end());
        pid = spawn(args, output);
        ASSERT_GE(pid, 0);
    }
    int wait() {
        const int status = wait_exit(pid);
        pid = -1;
        return status;
    }
    std::vector<PagerRecord> records(const std::string& outcome = "") {
        Filter f;
        if (!outcome.empty()) f.outcome = outcome;
        std::vector<PagerRecord> found;
        EXPECT_TRUE(reg->find(f, found).is_ok());
        return found;
    }
    // The log's pager lines so far (its header left out).
    int log_lines() {
        std::istringstream in(slurp(log));
        std::string line;
        int n = -1;
        while (std::getline(in, line)) ++n;
        return std::max(n, 0);
    }
    // Waits (without a time limit of its own: the test's time-out is the limit) for the log.
    void wait_for_log(int lines) {
        while (log_lines() < lines) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // Verified pagers: every capcode once, every record on one of the boards named.
    std::set<std::uint32_t> expect_distinct(const std::vector<PagerRecord>& pagers) {
        std::set<std::uint32_t> capcodes;
        const std::set<std::string> ports(this->ports.begin(), this->ports.end());
        for (const PagerRecord& p : pagers) {
            EXPECT_TRUE(capcodes.insert(p.capcodes[0].value).second)
                << "capcode " << p.capcodes[0].value << " given twice";
            EXPECT_TRUE(ports.count(p.port)) << "a record names no board: " << p.port;
        }
        return capcodes;
    }

    Engine engine;
    std::string location, dir, table, log, output;
    std::vector<std::unique_ptr<Board>> boards;
    std::vector<std::string> ports;  // kept: an unplugged board is gone
    std::unique_ptr<Register> reg;
    pid_t pid = -1;
};

using Engines = ::testing::Types<PostgresEngine, SqliteEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(Gang, Engines, EngineNames);

TYPED_TEST(Gang, FourBoardsGiveEveryPagerItsOwnCapcodeAndNameTheirBoard) {
    const std::string backups = this->dir + "/backups";
    std::filesystem::create_directory(backups);
    this->start({0, 0, 0, 0}, 100, {"--backup", backups});
    ASSERT_EQ(this->wait(), 0) << slurp(this->output);
    const std::vector<PagerRecord> pagers = this->records(kVerified);
    ASSERT_EQ(pagers.size(), 100u) << slurp(this->output);
    const std::set<std::uint32_t> capcodes = this->expect_distinct(pagers);
    EXPECT_EQ(*capcodes.begin(), kStart);
    EXPECT_EQ(*capcodes.rbegin(), kStart + 99) << "a capcode was skipped";
    std::map<std::string, int> per_board;
    for (const PagerRecord& p : pagers) {
        ++per_board[p.port];
        // The pager's backup names its board too.
        const std::string device = p.port.substr(p.port.find_last_of('/') + 1);
        const bool named = p.backup.find("-" + device + ".tbl") != std::string::npos ||
                           p.backup.find("-" + device + "-") != std::string::npos;
        EXPECT_TRUE(named) << p.backup << " " << p.port;
    }
    EXPECT_EQ(per_board.size(), 4u) << "a board programmed nothing";
    EXPECT_EQ(this->log_lines(), 100);
    // The table goes on after the highest capcode handed out.
    const TableRead table = read_table_file(this->table);
    ASSERT_EQ(table.outcome, TableRead::Ok);
    EXPECT_EQ(read_capcode_value(table.image, 0), kStart + 100);
}

TYPED_TEST(Gang, ABoardUnpluggedMidPagerOrSilentStaysOnItsBoard) {
    // Board 0 never answers; board 1 is unplugged once the gang is under way.
    this->start({-1, 40, 0, 0}, 40);
    this->wait_for_log(4);
    this->boards[1].reset();
    EXPECT_EQ(this->wait(), 1) << "a board's fault went unreported";
    // The summary names both, with -q too: the silent board never started, and the unplugged
    // one stopped; neither hides behind the others' verified pagers.
    const std::string said = slurp(this->output);
    EXPECT_NE(said.find(this->ports[0] + ": never started: "), std::string::npos) << said;
    EXPECT_NE(said.find(this->ports[1] + ": stopped after "), std::string::npos) << said;
    EXPECT_NE(said.find("(2 boards did not finish)"), std::string::npos) << said;
    const std::vector<PagerRecord> all = this->records();
    const std::vector<PagerRecord> verified = this->records(kVerified);
    const std::set<std::uint32_t> capcodes = this->expect_distinct(verified);
    // The unplugged board's last pager is on record as failed, the rest are verified.
    EXPECT_EQ(all.size(), 40u) << slurp(this->output);
    EXPECT_GE(verified.size(), 38u);
    // The silent board's pager, when the others left it one, failed on record unwritten.
    int silent = 0;
    for (const PagerRecord& p : all)
        if (p.port == this->ports[0]) {
            ++silent;
            EXPECT_EQ(p.detail, "not-written") << p.message;
        }
    EXPECT_LE(silent, 1) << slurp(this->output);
    for (const PagerRecord& p : all) {
        // A pager whose bytes never left keeps nothing; one that may have got them keeps its
        // capcode taken.
        if (p.outcome == kVerified || p.image_sha256.empty()) continue;
        EXPECT_FALSE(capcodes.count(p.capcodes[0].value)) << "a failed pager's capcode was reused";
        std::optional<Reservation> row;
        ASSERT_TRUE(this->reg->row_of(p.capcodes[0].value, row).is_ok());
        EXPECT_TRUE(row && row->state != kProgrammed) << "a failed pager's capcode was freed";
    }
}

// Ctrl+C once: every board finishes its pager in progress; twice: they stop at once and the
// pagers in progress are on record as interrupted.
TYPED_TEST(Gang, CtrlCFinishesOrAbortsEveryBoard) {
    struct Case {
        int signals;
        bool interrupted;
    };
    for (const Case c : {Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.signals);
        std::int64_t last_id = 0;
        for (const PagerRecord& p : this->records()) last_id = std::max(last_id, p.id);
        const int logged = this->log_lines();
        this->boards.clear();
        this->ports.clear();
        this->start({150, 150, 150}, 60);
        this->wait_for_log(logged + 3);
        for (int i = 0; i < c.signals; ++i) {
            ::kill(this->pid, SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(this->wait(), 130);
        int interrupted = 0, run = 0;
        for (const PagerRecord& p : this->records()) {
            if (p.id <= last_id) continue;
            ++run;
            if (p.outcome == kInterrupted)
                ++interrupted;
            else
                EXPECT_EQ(p.outcome, kVerified) << p.message;
        }
        EXPECT_LT(run, 60) << "the gang did not stop";
        if (c.interrupted)
            EXPECT_GE(interrupted, 1);
        else
            EXPECT_EQ(interrupted, 0);
    }
}

}  // namespace
}  // namespace qrv47::reg
