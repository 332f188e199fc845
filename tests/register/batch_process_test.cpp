// A batch process on a real USB link to a simulated board.
//
// Ctrl+C in a batch: the first lets the pager in progress finish, records it and prints the
// summary; the second aborts that pager and records it as interrupted.  Either way the exit
// status is 130, nothing stays reserved and a simulated pager's memory file is kept.
#include <gtest/gtest.h>

#include <termios.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "image/capcode.h"
#include "register/database.h"
#include "register/register.h"
#include "station_process.h"
#include "tablefile/table_file.h"

namespace qrv47::reg {
namespace {

using namespace qrv47::testing;

class BatchInterruptTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-interrupt-XXXXXX";
        dir = mkdtemp(tmpl);
        table = dir + "/site.tbl";
        output = dir + "/out.txt";
        location = dir + "/register.sqlite";
        // The shop's capcodes start elsewhere than a factory-fresh pager's: a fresh pager on a
        // board is then never taken for one this table programmed (a returned pager).
        PagerImage image = assemble_default_image(default_tables());
        store_capcode(image, 0, 1500000);
        ASSERT_TRUE(write_table_file(table, image).is_ok());
        Status error;
        reg = Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
    }
    void TearDown() override {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            wait_exit(pid);
        }
        std::filesystem::remove_all(dir);
    }

    // Waits until the batch holds a reservation: a pager is being programmed.
    bool mid_pager() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            std::vector<Reservation> now;
            EXPECT_TRUE(reg->reservations(now).is_ok());
            // Marked writing, committed before the pager's first byte: its transfer is under
            // way.  A capcode only reserved is not enough: a Ctrl+C there stops the batch
            // before the pager, and the run ends before a second signal lands.
            for (const Reservation& r : now)
                if (r.pid == pid && r.state == kWriting) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    void interrupt(int signals) {
        for (int i = 0; i < signals; ++i) {
            ::kill(pid, i == 0 ? SIGINT : SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::vector<PagerRecord> records() {
        std::vector<PagerRecord> all;
        EXPECT_TRUE(reg->find({}, all).is_ok());
        return all;
    }

    std::string dir, table, output, location;
    std::unique_ptr<Register> reg;
    pid_t pid = -1;
};

TEST_F(BatchInterruptTest, OnePagerFinishesOrIsAbortedAndEveryPagerIsRecorded) {
    struct Case {
        int signals;
        const char* last_outcome;
    };
    for (const Case c : {Case{1, kVerified}, Case{2, kInterrupted}}) {
        SCOPED_TRACE(c.signals);
        const std::size_t before = records().size();
        // A board that takes its time, so the signals land while a pager is written.
        Board board(15);
        ASSERT_TRUE(board.opened.is_ok()) << board.opened.message();
        pid = spawn(
            {QRV47CTL, "batch", table, "--increase", "1", "--count", "100", "--link", "usb",
             "--port", board.sim->device_path(), "--register", location, "--log", dir + "/run.csv"},
            output);
        ASSERT_TRUE(mid_pager()) << slurp(output);
        interrupt(c.signals);
        EXPECT_EQ(wait_exit(pid), 130) << slurp(output);
        pid = -1;
        const std::vector<PagerRecord> all = records();
        ASSERT_GT(all.size(), before) << slurp(output);
        EXPECT_EQ(all.back().outcome, c.last_outcome) << slurp(output);
        std::vector<Reservation> left;
        ASSERT_TRUE(reg->reservations(left).is_ok());
        EXPECT_TRUE(left.empty());
        const std::string said = slurp(output);
        EXPECT_NE(said.find("Batch interrupted: "), std::string::npos) << said;
        EXPECT_NE(said.find("the next run continues at capcode 1 "), std::string::npos) << said;
        // The table continues after the last verified pager; the log has every pager.
        std::uint32_t last_verified = 0;
        for (const PagerRecord& r : all)
            if (r.outcome == kVerified) last_verified = r.capcodes[0].value;
        EXPECT_EQ(read_capcode_value(read_table_file(table).image, 0), last_verified + 1);
        const std::string log = slurp(dir + "/run.csv");
        EXPECT_NE(log.find(c.signals == 2 ? ",interrupted," : ",ok,"), std::string::npos) << log;
    }
}

// A tty's settings as another program opening it finds them.
termios settings_of(const std::string& tty) {
    termios tio{};
    const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(fd, 0) << tty;
    EXPECT_EQ(tcgetattr(fd, &tio), 0);
    ::close(fd);
    return tio;
}

// Ctrl+C on a port that came up cooked, as a USB serial adapter does: the pager in progress is
// finished over the raw line the link set ("Verify Success!"), the batch stops after it, the
// port has its cooked settings back and no temporary of the table's save stays.  The signal
// comes while the board stores the pager's first memory write, a known step of the transfer.
TEST_F(BatchInterruptTest, CtrlCOnACookedPortFinishesThePagerThenPutsThePortBack) {
    std::atomic<pid_t> station{-1};
    std::atomic<bool> sent{false};
    Board board(0, /*cooked_tty=*/true, [&](int, int, int) {
        if (sent.exchange(true)) return;
        while (station.load() <= 0) std::this_thread::yield();
        ::kill(station.load(), SIGINT);
    });
    ASSERT_TRUE(board.opened.is_ok()) << board.opened.message();
    const std::string tty = board.sim->device_path();
    const termios before = settings_of(tty);
    ASSERT_NE(before.c_lflag & ICANON, 0u) << "the tty should start cooked";
    pid = spawn({QRV47CTL, "batch", table, "--increase", "1", "--count", "100", "--link", "usb",
                 "--port", tty, "--register", location, "--log", dir + "/run.csv"},
                output);
    station.store(pid);
    EXPECT_EQ(wait_exit(pid), 130) << slurp(output);
    pid = -1;
    const std::string said = slurp(output);
    EXPECT_TRUE(sent.load());
    EXPECT_NE(said.find("Verify Success!"), std::string::npos) << said;
    EXPECT_NE(said.find("Batch interrupted: 1 pager(s) verified, 0 failed"), std::string::npos)
        << said;
    const std::vector<PagerRecord> all = records();
    ASSERT_EQ(all.size(), 1u) << said;
    EXPECT_EQ(all[0].outcome, kVerified);

    const termios after = settings_of(tty);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".qrv47-"), std::string::npos) << e.path();
}

// A single write takes Ctrl+C as a batch's pager does: on a cooked port the pager is finished
// and verified over the raw line, recorded, the command ends with 130 and the port has its
// settings back.
TEST_F(BatchInterruptTest, CtrlCDuringASingleWriteFinishesThePager) {
    std::atomic<pid_t> station{-1};
    std::atomic<bool> sent{false};
    Board board(0, /*cooked_tty=*/true, [&](int, int, int) {
        if (sent.exchange(true)) return;
        while (station.load() <= 0) std::this_thread::yield();
        ::kill(station.load(), SIGINT);
    });
    ASSERT_TRUE(board.opened.is_ok()) << board.opened.message();
    const std::string tty = board.sim->device_path();
    const termios before = settings_of(tty);
    pid = spawn({QRV47CTL, "write", table, "--link", "usb", "--port", tty, "--register", location},
                output);
    station.store(pid);
    EXPECT_EQ(wait_exit(pid), 130) << slurp(output);
    pid = -1;
    const std::string said = slurp(output);
    EXPECT_TRUE(sent.load());
    EXPECT_NE(said.find("Verify Success!"), std::string::npos) << said;
    const std::vector<PagerRecord> all = records();
    ASSERT_EQ(all.size(), 1u) << said;
    EXPECT_EQ(all[0].outcome, kVerified);
    const termios after = settings_of(tty);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST_F(BatchInterruptTest, ASecondBatchOnTheSameTableIsToldItIsInUse) {
    Board slow(15), other;
    pid = spawn({QRV47CTL, "batch", table, "--increase", "1", "--count", "100", "--link", "usb",
                 "--port", slow.sim->device_path(), "--register", location},
                output);
    ASSERT_TRUE(mid_pager()) << slurp(output);
    const std::string second = dir + "/second.txt";
    const pid_t b = spawn({QRV47CTL, "batch", table, "--increase", "1", "--count", "1", "--link",
                           "usb", "--port", other.sim->device_path(), "--register", location},
                          second);
    EXPECT_EQ(wait_exit(b), 1);
    EXPECT_NE(slurp(second).find("is in use by another program"), std::string::npos)
        << slurp(second);
    interrupt(2);
    EXPECT_EQ(wait_exit(pid), 130);
    pid = -1;
    for (const PagerRecord& r : records()) EXPECT_NE(r.table.find(table), std::string::npos);
}

// A register that fails mid-run (here its capcodes table vanishes) stops the batch with the
// register's message; the pager already verified stays the table's.
TEST_F(BatchInterruptTest, ARegisterFaultStopsTheBatch) {
    Board slow(15);
    pid = spawn({QRV47CTL, "batch", table, "--increase", "1", "--count", "100", "--link", "usb",
                 "--port", slow.sim->device_path(), "--register", location},
                output);
    ASSERT_TRUE(mid_pager()) << slurp(output);
    Status error;
    auto db = open_sqlite(location, error);
    ASSERT_TRUE(db) << error.message();
    ASSERT_TRUE(db->run("DROP TABLE capcodes").ok());
    EXPECT_EQ(wait_exit(pid), 1) << slurp(output);
    pid = -1;
    const std::string said = slurp(output);
    EXPECT_NE(said.find("the register (SQLite " + location + ") could not"), std::string::npos)
        << said;
    EXPECT_NE(said.find("; the batch stops"), std::string::npos) << said;
}

TEST_F(BatchInterruptTest, TheSimulatedPagersMemoryIsKeptEitherWay) {
    for (int signals : {1, 2}) {
        SCOPED_TRACE(signals);
        const std::string mem = dir + "/pager" + std::to_string(signals) + ".bin";
        pid = spawn({QRV47CTL, "batch", table, "--increase", "1", "--count", "100000", "--link",
                     "usb", "--simulate=" + mem, "--register", location},
                    output);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        interrupt(signals);
        // The second signal (SIGTERM) may land while the memory file is being saved: the save's
        // own handler then removes its temporary and ends the process with the signal (143).
        // Either way the memory file must be whole, which is what this case is about.
        const int status = wait_exit(pid);
        if (signals == 1)
            EXPECT_EQ(status, 130) << slurp(output);
        else
            EXPECT_TRUE(status == 130 || status == 143) << status << "\n" << slurp(output);
        pid = -1;
        EXPECT_EQ(std::filesystem::file_size(mem), 2048u);
    }
    // The register is named on the command line: practice, so the simulated pagers are
    // recorded there, as simulated, and none is left reserved.
    const std::vector<PagerRecord> all = records();
    EXPECT_FALSE(all.empty());
    for (const PagerRecord& r : all) EXPECT_EQ(r.link, "usb-simulated");
    std::vector<Reservation> left;
    ASSERT_TRUE(reg->reservations(left).is_ok());
    EXPECT_TRUE(left.empty());
}

}  // namespace
}  // namespace qrv47::reg
