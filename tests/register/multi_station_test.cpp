// Four stations sharing one register, each a qrv47ctl batch process with its own copy of the
// same table and its own pager behind a real USB link: the simulated board answers on a
// pseudo-terminal, the process opens it with --port as it opens a USB adapter's tty.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <optional>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <thread>

#include "image/capcode.h"
#include "image/default_tables.h"
#include "link/system_clock.h"
#include "register/database.h"
#include "register/register.h"
#include "register_engines.h"
#include "sim/pager_memory.h"
#include "sim/usb/usb_board_sim.h"
#include "sim/usb/usb_board_thread.h"
#include "station_process.h"
#include "tablefile/table_file.h"

namespace qrv47::reg {
namespace {

using testing::PostgresEngine;
using testing::SqliteEngine;
using namespace qrv47::testing;

constexpr int kStations = 4;
constexpr int kPagersEach = 25;
constexpr std::uint32_t kStart = 1200000;

struct Station {
    std::string table;
    std::string output;
    std::unique_ptr<Board> board;
    pid_t pid = -1;
};

template <typename Engine>
class MultiStation : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        char tmpl[] = "/tmp/qrv47-stations-XXXXXX";
        dir = mkdtemp(tmpl);
        PagerImage image = assemble_default_image(default_tables());
        store_capcode(image, 0, kStart);
        for (int i = 0; i < kStations; ++i) {
            Station s;
            s.table = dir + "/station" + std::to_string(i + 1) + ".tbl";
            s.output = s.table + ".out";
            ASSERT_TRUE(write_table_file(s.table, image).is_ok());
            stations.push_back(std::move(s));
        }
        Status error;
        reg = Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
    }
    void TearDown() override {
        for (Station& s : stations)
            if (s.pid > 0) {
                ::kill(s.pid, SIGKILL);
                ::waitpid(s.pid, nullptr, 0);
            }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // Seats a fresh pager on a board of its own and starts the station's batch.  The board's
    // one pager takes every pager of the run: each time it comes back holding the capcode
    // just recorded, which --yes writes over.
    void start(Station& s, int pagers) {
        s.board = std::make_unique<Board>();
        ASSERT_TRUE(s.board->opened.is_ok()) << s.board->opened.message();
        const std::vector<std::string> args = {QRV47CTL,
                                               "batch",
                                               s.table,
                                               "--increase",
                                               "1",
                                               "--count",
                                               std::to_string(pagers),
                                               "--link",
                                               "usb",
                                               "--port",
                                               s.board->sim->device_path(),
                                               "--register",
                                               location,
                                               "-q",
                                               "--yes"};
        s.pid = spawn(args, s.output);
        ASSERT_GE(s.pid, 0);
    }

    int wait(Station& s) {
        const int status = wait_exit(s.pid);
        s.pid = -1;
        return status;
    }

    std::vector<PagerRecord> verified() {
        Filter f;
        f.outcome = kVerified;
        std::vector<PagerRecord> found;
        EXPECT_TRUE(reg->find(f, found).is_ok());
        return found;
    }

    // Every station's pagers together: all capcodes distinct, none skipped but `lost` (a killed
    // station's, which stays taken), nothing else reserved.
    void expect_one_capcode_per_pager(std::optional<std::uint32_t> lost = std::nullopt) {
        const std::vector<PagerRecord> pagers = verified();
        EXPECT_EQ(pagers.size(), std::size_t(kStations * kPagersEach));
        std::set<std::uint32_t> capcodes;
        for (const PagerRecord& p : pagers) capcodes.insert(p.capcodes[0].value);
        EXPECT_EQ(capcodes.size(), pagers.size()) << "a capcode was given twice";
        ASSERT_FALSE(capcodes.empty());
        EXPECT_EQ(*capcodes.begin(), kStart);
        EXPECT_EQ(*capcodes.rbegin(), kStart + kStations * kPagersEach - (lost ? 0 : 1))
            << "a capcode was skipped";
        std::vector<Reservation> left;
        ASSERT_TRUE(reg->reservations(left).is_ok());
        if (lost) {
            EXPECT_FALSE(capcodes.count(*lost)) << "the killed station's capcode was given again";
            std::optional<Reservation> row;
            ASSERT_TRUE(reg->row_of(*lost, row).is_ok());
            ASSERT_TRUE(row) << "the killed station's capcode was freed";
            EXPECT_NE(row->state, kProgrammed);
            left.erase(std::remove_if(left.begin(), left.end(),
                                      [&](const Reservation& r) { return r.capcode == *lost; }),
                       left.end());
        }
        EXPECT_TRUE(left.empty()) << left.size() << " reservation(s) left, first "
                                  << left.front().capcode;
    }

    Engine engine;
    std::string location;
    std::string dir;
    std::vector<Station> stations;
    std::unique_ptr<Register> reg;
};

using Engines = ::testing::Types<PostgresEngine, SqliteEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(MultiStation, Engines, EngineNames);

TYPED_TEST(MultiStation, FourStationsGiveEveryPagerItsOwnCapcode) {
    for (Station& s : this->stations) this->start(s, kPagersEach);
    for (Station& s : this->stations)
        EXPECT_EQ(this->wait(s), 0)
            << slurp(s.output) << "(board thread priority: " << s.board->thread->priority() << ")";
    this->expect_one_capcode_per_pager();
}

// A station killed while it holds a capcode: that capcode stays taken (reserved until its
// lease ends, or in doubt when its write began), and no other pager ever gets it.
TYPED_TEST(MultiStation, AStationKilledMidPagerNeverGivesItsCapcodeAgain) {
    for (Station& s : this->stations) this->start(s, kPagersEach);
    // Killed while its pager is being programmed, when it holds a reservation.
    Station& victim = this->stations.back();
    std::optional<std::uint32_t> held;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!held && std::chrono::steady_clock::now() < until) {
        std::vector<Reservation> now;
        ASSERT_TRUE(this->reg->reservations(now).is_ok());
        for (const Reservation& r : now)
            if (r.pid == victim.pid && this->verified().size() >= 8) held = r.capcode;
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(held) << "the station never held a reservation";
    const int victim_pid = victim.pid;
    ::kill(victim.pid, SIGKILL);
    this->wait(victim);
    std::optional<Reservation> killed_row;
    ASSERT_TRUE(this->reg->row_of(*held, killed_row).is_ok());
    ASSERT_TRUE(killed_row) << "the killed station's capcode was freed";
    // The kill may land after the pager seen above was recorded, with the station already on
    // its next pager: the capcode of the pager it was killed in is the one its gate marked and
    // no record settled.  (One only reserved, nothing sent, is given back and used again.)
    std::optional<std::uint32_t> killed_mid_write;
    std::vector<Reservation> rows;
    ASSERT_TRUE(this->reg->reservations(rows).is_ok());
    for (const Reservation& r : rows)
        if (r.pid == victim_pid && r.state != kProgrammed && r.state != kReserved)
            killed_mid_write = r.capcode;
    // The station starts again with a fresh pager seated and programs what it still owes.
    int done = 0;
    for (const PagerRecord& p : this->verified()) done += p.table == victim.table;
    this->start(victim, kPagersEach - done);
    for (Station& s : this->stations)
        EXPECT_EQ(this->wait(s), 0)
            << slurp(s.output) << "(board thread priority: " << s.board->thread->priority() << ")";
    this->expect_one_capcode_per_pager(killed_mid_write);
}

// One test pager by a single write, then a batch from the same table: the write claims its
// capcode in the register before its first byte, and the batch passes over it.  Reading the
// pager back settles the capcode if it was in doubt.
TYPED_TEST(MultiStation, AWriteThenABatchNeverShareACapcode) {
    Station& s = this->stations.front();
    s.board = std::make_unique<Board>();
    ASSERT_TRUE(s.board->opened.is_ok()) << s.board->opened.message();
    auto write = [&] {
        // The second write finds the pager holding the capcode of the first: --yes.
        s.pid = spawn({QRV47CTL, "write", s.table, "--link", "usb", "--port",
                       s.board->sim->device_path(), "--register", this->location, "-q", "--yes"},
                      s.output);
        EXPECT_GE(s.pid, 0);
        return this->wait(s);
    };
    // Another station is programming that capcode right now: the write's gate refuses, and
    // the pager gets no byte.
    const Holder other{"00112233445566778899aabbccddeeff", 4242, "bench9"};
    Taken t;
    ASSERT_TRUE(this->reg->reserve(kStart, other, t).is_ok());
    EXPECT_NE(write(), 0);
    const std::string refused = slurp(s.output);
    EXPECT_NE(refused.find("capcode " + std::to_string(kStart) + " is reserved"), std::string::npos)
        << refused;
    EXPECT_NE(refused.find("nothing was written"), std::string::npos) << refused;
    EXPECT_TRUE(this->verified().empty());
    ASSERT_TRUE(this->reg->release(kStart, other).is_ok());

    ASSERT_EQ(write(), 0) << slurp(s.output);
    std::optional<Reservation> row;
    ASSERT_TRUE(this->reg->row_of(kStart, row).is_ok());
    ASSERT_TRUE(row) << "the write did not claim its capcode";
    EXPECT_EQ(row->state, kProgrammed);

    // Had the station died before recording it, the capcode would be in doubt; reading the
    // pager back settles it as programmed.
    Status error;
    auto db = is_postgres_location(this->location) ? open_postgres(this->location, error)
                                                   : open_sqlite(this->location, error);
    ASSERT_TRUE(db) << error.message();
    ASSERT_TRUE(db->run("UPDATE capcodes SET state = 'in_doubt' WHERE capcode = ?",
                        {std::to_string(kStart)})
                    .ok());
    const char* saved = std::getenv("QRV47_REGISTER");
    const std::string kept = saved ? saved : "";
    setenv("QRV47_REGISTER", this->location.c_str(), 1);
    s.pid = spawn({QRV47CTL, "read", this->dir + "/back.tbl", "--link", "usb", "--port",
                   s.board->sim->device_path()},
                  s.output);
    const int read_status = this->wait(s);
    if (saved)
        setenv("QRV47_REGISTER", kept.c_str(), 1);
    else
        unsetenv("QRV47_REGISTER");
    ASSERT_EQ(read_status, 0) << slurp(s.output);
    EXPECT_NE(slurp(s.output).find("settled as programmed"), std::string::npos) << slurp(s.output);
    ASSERT_TRUE(this->reg->row_of(kStart, row).is_ok());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->state, kProgrammed);
    std::vector<Settlement> settled;
    ASSERT_TRUE(this->reg->settlements(settled).is_ok());
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_NE(settled[0].reason.find("qrv47ctl read"), std::string::npos);

    this->start(s, 2);
    ASSERT_EQ(this->wait(s), 0) << slurp(s.output);
    std::vector<std::uint32_t> given;
    for (const PagerRecord& p : this->verified()) given.push_back(p.capcodes[0].value);
    EXPECT_EQ(given, (std::vector<std::uint32_t>{kStart, kStart + 1, kStart + 2}));
}

}  // namespace
}  // namespace qrv47::reg
