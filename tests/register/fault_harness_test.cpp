// The register's promise under faults: a capcode is taken from the moment its bytes may have
// reached a pager, whatever happens next.  Each case runs qrv47ctl batch stations on real USB
// links to simulated boards (one board, one pager), breaks something at one step of a pager -
// the station killed, the register's server restarted or stopped, its connection killed, the
// SQLite file locked, the disk full, the power cut, two stations with one host name, a station
// whose clock is wrong - lets a station program the next pager, and then checks the invariant
// of fault_rig.h over every pager of the case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "fault_rig.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "own_postgres_server.h"
#include "register/database.h"
#include "register_engines.h"
#include "tablefile/table_file.h"

namespace qrv47::reg {
namespace {

using namespace qrv47::testing;
namespace fs = std::filesystem;

constexpr std::uint32_t kFirst = 1300000;
// A station's run that neither ends nor hangs for good takes seconds; past this it hangs.
constexpr int kRunSeconds = 90;

enum class Engine { SQLite, PostgreSQL };
const char* name_of(Engine e) {
    return e == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// Public: the fault table's functions reach the case's server and register.
class FaultHarness : public ::testing::Test {
public:
    void SetUp() override {
        // The invariant is read once the leases have run out, on a clock libfaketime moves.
        if (faketime_env("+0").empty()) {
            if (in_ci()) FAIL() << "libfaketime is missing (Debian package faketime)";
            GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
        }
        char tmpl[] = "/tmp/qrv47-harness-XXXXXX";
        root = ::mkdtemp(tmpl);
    }
    void TearDown() override {
        if (root.empty()) return;
        for (pid_t p : running) {
            ::kill(p, SIGCONT);
            ::kill(p, SIGKILL);
            ::waitpid(p, nullptr, 0);
        }
        pagers.clear();
        engines.clear();
        fs::remove_all(root);
    }

    // PostgreSQL cases get this test's own server; false (with a skip or, under CI, a
    // failure already reported) when there is none.
    bool need_server() {
        if (server) return true;
        server = std::make_unique<OwnServer>();
        std::string why;
        if (!server->start(why)) {
            server.reset();
            if (in_ci()) ADD_FAILURE() << why << " (CI must run the PostgreSQL cases)";
            return false;
        }
        ::setenv("QRV47_TEST_POSTGRES", server->url.c_str(), 1);
        return true;
    }

    // A fresh case: its own folder, table (capcode 1 at kFirst), register and pagers.
    void begin_case(Engine engine, const std::string& folder = {}) {
        pagers.clear();
        dir = folder.empty() ? root + "/case" + std::to_string(++cases) : folder;
        fs::create_directories(dir);
        table = dir + "/site.tbl";
        PagerImage image = assemble_default_image(default_tables());
        store_capcode(image, 0, kFirst);
        ASSERT_TRUE(write_table_file(table, image).is_ok());
        std::string why;
        if (engine == Engine::SQLite) {
            location = dir + "/register.sqlite";
        } else {
            engines.push_back(std::make_unique<PostgresEngine>());
            location = engines.back()->create(why);
            ASSERT_FALSE(location.empty()) << why;
        }
    }

    Pager& seat(int answer_delay_ms = 0) {
        pagers.push_back(std::make_unique<Pager>(answer_delay_ms));
        EXPECT_TRUE(pagers.back()->board.opened.is_ok()) << pagers.back()->board.opened.message();
        return *pagers.back();
    }

    // One station's batch of one pager.  `home` is the station's own data folder (its
    // identity lives there); `wrap` goes before the program (faketime, unshare ...).
    pid_t start(Pager& pager, const std::string& home, const Env& env = {},
                const std::vector<std::string>& wrap = {}) {
        fs::create_directories(home);
        // Each station programs its own copy of the case's table, as stations do: a table is
        // one batch's at a time.
        const std::string station_table = home + "/site.tbl";
        if (!fs::exists(station_table)) fs::copy_file(table, station_table);
        std::vector<std::string> args = wrap;
        for (const std::string& a :
             {std::string(QRV47CTL), std::string("batch"), station_table, std::string("--increase"),
              std::string("1"), std::string("--count"), std::string("1"), std::string("--link"),
              std::string("usb"), std::string("--port"), pager.port(), std::string("--register"),
              location, std::string("--log"), home + "/run.csv"})
            args.push_back(a);
        Env all = {{"XDG_DATA_HOME", home}, {"XDG_CONFIG_HOME", home}};
        all.insert(all.end(), env.begin(), env.end());
        const pid_t pid = spawn_env(args, output(), all);
        running.push_back(pid);
        return pid;
    }

    // The run's status; a run still going after kRunSeconds hangs: a failure, and it is killed.
    int finish(pid_t pid) {
        int status = wait_exit_within(pid, kRunSeconds);
        if (status < 0) {
            ADD_FAILURE() << "a station hangs\n" << slurp(output());
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGKILL);
            status = wait_exit(pid);
        }
        running.erase(std::remove(running.begin(), running.end(), pid), running.end());
        return status;
    }

    // A station that has stopped itself at a fault point (false: it ended instead).
    bool stopped(pid_t pid) {
        int status = 0;
        if (wait_stopped(pid, status)) return true;
        if (status >= 0)
            running.erase(std::remove(running.begin(), running.end(), pid), running.end());
        ADD_FAILURE() << "the station did not stop at its fault point ("
                      << (status >= 0 ? "it ended with " + std::to_string(status) : "it hangs")
                      << ")\n"
                      << slurp(output());
        return false;
    }

    // Whether the stations' output since `said` characters has a board missing the link's
    // answer time-out: on a loaded machine that is the board's doing, not the register's.
    bool board_timed_out(std::size_t said) const {
        const std::string all = slurp(output());
        return all.size() > said && all.find("Time Out!", said) != std::string::npos;
    }

    // The next pager, programmed by `home`'s station with nothing broken.
    // A board that missed the link's answer time-out on a loaded machine ("Read Time Out!") is
    // the board's, not the register's: the pager is seated again on a fresh board, as a
    // technician would, and the one that failed stays among the case's pagers.
    void next_pager(const std::string& home) {
        for (int attempt = 1;; ++attempt) {
            const std::size_t said = slurp(output()).size();
            Pager& p = seat();
            const int status = finish(start(p, home));
            if (status == 0) return;
            if (attempt == 3 || !board_timed_out(said)) {
                ADD_FAILURE() << "the next pager failed (" << status << ")\n" << slurp(output());
                return;
            }
        }
    }

    void expect_invariant() {
        std::vector<PagerState> all;
        for (auto& p : pagers) all.push_back(p->state());
        expect_invariant_of(all);
    }
    // Checked once every lease of the case has run out, on the register's clock.
    void expect_invariant_of(const std::vector<PagerState>& all) {
        SCOPED_TRACE(slurp(output()));
        const bool postgres = location.rfind("postgres", 0) == 0;
        if (postgres) server->set_clock(lease_ended_offset());
        qrv47::testing::expect_invariant(all, location, dir + "/view", kFirst,
                                         leases_ended(location));
        if (postgres) server->set_clock("+0");
    }

    void kill_case(const struct Kill& k);
    void fault_case(const struct RegisterFault& f, const char* step);
    void power_cut(const std::vector<std::string>& steps);

    std::string output() const { return dir + "/stations.txt"; }
    std::string home(const char* station) const { return dir + "/" + station; }

    std::string root, dir, table, location;
    int cases = 0;
    std::vector<std::unique_ptr<Pager>> pagers;
    std::vector<std::unique_ptr<PostgresEngine>> engines;
    std::unique_ptr<OwnServer> server;
    std::vector<pid_t> running;
    std::unique_ptr<Database> locker;  // a connection holding the SQLite register's lock
};

// The station dies (SIGKILL, as a crash or a power cut takes a process) at each step of a
// pager; a fresh start of the same station programs the next pager.
struct Kill {
    const char* step;
    int mid_write_bytes;  // > 0: the board kills the station once it has stored this many
};

void FaultHarness::kill_case(const Kill& k) {
    for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        if (engine == Engine::PostgreSQL && !need_server()) continue;
        SCOPED_TRACE(std::string(name_of(engine)) + ", killed " + k.step);
        begin_case(engine);
        Env env;
        if (k.mid_write_bytes == 0) env.push_back({"QRV47_FAULT_POINT", k.step});
        for (int attempt = 1;; ++attempt) {
            const std::size_t said = slurp(output()).size();
            Pager& first = seat();
            first.kill_after = k.mid_write_bytes;
            const pid_t pid = start(first, home("bench"), env);
            first.kill_pid = pid;
            const int status = finish(pid);
            if (status == 128 + SIGKILL) break;
            // Its board missed the time-out before the step: the pager is seated again.
            if (attempt < 3 && board_timed_out(said)) continue;
            ADD_FAILURE() << "the station was not killed " << k.step << " (" << status << ")\n"
                          << slurp(output());
            break;
        }
        next_pager(home("bench"));
        expect_invariant();
    }
}

TEST_F(FaultHarness, AStationKilledAtEveryStepOfAPager) {
    for (const Kill k : {Kill{"before-reserve", 0}, Kill{"after-reserve", 0}, Kill{"after-gate", 0},
                         Kill{"mid-write: the first bytes", 1},
                         Kill{"mid-write: past capcode 1", capcode_address(0) + 3},
                         Kill{"after-verify", 0}, Kill{"after-record", 0}, Kill{"after-save", 0}})
        kill_case(k);
}

// The register fails while the station stands at a step of a pager: before its reservation,
// before its write (the write gate is the next register call), before its record.
struct RegisterFault {
    const char* name;
    Engine engine;
    std::function<void(FaultHarness&, pid_t)> apply;  // the station is stopped meanwhile
    std::function<void(FaultHarness&)> heal;          // once the station has gone on
};

const RegisterFault kRestarted{"PostgreSQL restarted", Engine::PostgreSQL,
                               [](FaultHarness& t, pid_t) { t.server->restart(); }, nullptr};
// Frozen for longer than the program waits for an answer: the step's call is given up.
const RegisterFault kFrozen{"PostgreSQL stopped (SIGSTOP) for 30 s", Engine::PostgreSQL,
                            [](FaultHarness& t, pid_t) { t.server->signal_all(SIGSTOP); },
                            [](FaultHarness& t) {
                                std::this_thread::sleep_for(std::chrono::seconds(30));
                                t.server->signal_all(SIGCONT);
                            }};
const RegisterFault kConnectionKilled{
    "the connection killed", Engine::PostgreSQL,
    [](FaultHarness& t, pid_t) { t.server->terminate_connections(); }, nullptr};
const RegisterFault kLocked{"SQLite locked by another connection for 3 s", Engine::SQLite,
                            [](FaultHarness& t, pid_t) {
                                Status error;
                                t.locker = open_sqlite(t.location, error);
                                ASSERT_TRUE(t.locker) << error.message();
                                const Result r = t.locker->run("BEGIN EXCLUSIVE");
                                ASSERT_TRUE(r.ok()) << r.message;
                            },
                            [](FaultHarness& t) {
                                std::this_thread::sleep_for(std::chrono::seconds(3));
                                t.locker->run("ROLLBACK");
                                t.locker.reset();
                            }};
// Held past the register's own wait for a busy file: the step's register call fails.
const RegisterFault kLockedLong{"SQLite locked by another connection for 20 s", Engine::SQLite,
                                kLocked.apply, [](FaultHarness& t) {
                                    std::this_thread::sleep_for(std::chrono::seconds(20));
                                    t.locker->run("ROLLBACK");
                                    t.locker.reset();
                                }};
const RegisterFault kDiskFull{"the disk full (a file-size limit)", Engine::SQLite,
                              [](FaultHarness&, pid_t pid) {
                                  // Every file the station grows past 4 KiB (the register's
                                  // journal first) is refused as a full disk refuses it; the
                                  // next station runs without the limit.
                                  rlimit limit{4096, RLIM_INFINITY};
                                  ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
                              },
                              nullptr};

void FaultHarness::fault_case(const RegisterFault& f, const char* step) {
    if (f.engine == Engine::PostgreSQL && !need_server()) return;
    SCOPED_TRACE(std::string(f.name) + " at " + step);
    begin_case(f.engine);
    next_pager(home("bench"));  // a good pager first: the register is set up
    pid_t pid = 0;
    for (int attempt = 1;; ++attempt) {
        const std::size_t said = slurp(output()).size();
        Pager& victim = seat();
        pid = start(victim, home("bench"), {{"QRV47_FAULT_POINT", std::string(step) + ":stop"}});
        int status = 0;
        if (wait_stopped(pid, status)) break;
        if (status >= 0)
            running.erase(std::remove(running.begin(), running.end(), pid), running.end());
        // Its board missed the time-out before the step: the pager is seated again.
        if (status >= 0 && attempt < 3 && board_timed_out(said)) continue;
        ADD_FAILURE() << "the station did not stop " << step << " (" << status << ")\n"
                      << slurp(output());
        return;
    }
    f.apply(*this, pid);
    ::kill(pid, SIGCONT);
    if (f.heal) f.heal(*this);
    finish(pid);  // its status is its own; what it leaves behind is checked below
    next_pager(home("bench"));
    expect_invariant();
}

TEST_F(FaultHarness, TheRegisterFailingAtEveryStep) {
    for (const RegisterFault* f : {&kRestarted, &kFrozen, &kConnectionKilled, &kLocked, &kDiskFull})
        for (const char* step : {"before-reserve", "after-reserve", "after-verify"}) {
            // A long wait each: where it matters most, the write's mark and the record.
            if (f == &kFrozen && std::string(step) == "before-reserve") continue;
            fault_case(*f, step);
        }
    // The long lock where a failed call matters most: the write's mark and the record.
    for (const char* step : {"after-reserve", "after-verify"}) fault_case(kLockedLong, step);
}

// Two stations cloned from one machine: the same host name, each in a namespace of its own
// (UTS and PID), so that their process ids mean nothing to each other.  The second programs
// while the first holds its capcode: it must not take that capcode, whatever it makes of a
// reservation held by a process it cannot see.
TEST_F(FaultHarness, TwoStationsWithOneHostName) {
    if (::getuid() != 0 || run_shell("unshare -u -p -f --mount-proc true 2>/dev/null") != 0) {
        if (in_ci()) FAIL() << "CI runs as root and must run the namespace case";
        GTEST_SKIP() << "namespaces need root (unshare -u -p -f --mount-proc)";
    }
    // Cloned with the station's folder too, the two share its id as well: then even their
    // process ids are made the same.
    for (const bool same_folder : {false, true})
        for (Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
            if (engine == Engine::PostgreSQL && !need_server()) continue;
            SCOPED_TRACE(std::string(name_of(engine)) +
                         (same_folder ? ", one station folder cloned" : ", folders apart"));
            begin_case(engine);
            // The first station's program runs as a later process of its namespace than the
            // second's: the same host name, process ids that no one else can see.
            const std::vector<std::string> later_process = {
                "unshare",
                "-u",
                "-p",
                "-f",
                "--mount-proc",
                "sh",
                "-c",
                "hostname same; for i in 1 2 3 4 5 6 7 8; do /bin/true; done; \"$0\" \"$@\"; "
                "exit $?"};
            const std::vector<std::string> early_process = {
                "unshare",      "-u", "-p", "-f",
                "--mount-proc", "sh", "-c", "hostname same; \"$0\" \"$@\"; exit $?"};
            // The first holds its capcode, stopped before its write, while the second programs.
            Pager& a = seat();
            const pid_t pa = start(a, home("clone-a"),
                                   {{"QRV47_FAULT_POINT", "after-reserve:stop"}}, later_process);
            const pid_t held = wait_stopped_below(pa);
            ASSERT_NE(held, 0) << slurp(output());
            if (same_folder) {
                fs::create_directories(home("clone-b") + "/qrv47");
                fs::copy_file(home("clone-a") + "/qrv47/station-id",
                              home("clone-b") + "/qrv47/station-id",
                              fs::copy_options::overwrite_existing);
            }
            Pager& b = seat();
            EXPECT_EQ(
                finish(start(b, home("clone-b"), {}, same_folder ? later_process : early_process)),
                0)
                << slurp(output());
            ::kill(held, SIGCONT);
            finish(pa);  // its status is its own; what it leaves behind is checked below
            expect_invariant();
        }
}

// A station whose clock is 31 minutes off while another holds a capcode mid-pager.  Ages are
// the register's to measure, on the database's clock: PostgreSQL only, since a SQLite register
// is one machine's file and its stations share that machine's clock.
TEST_F(FaultHarness, AStationWhoseClockIsWrong) {
    // libfaketime preloaded rather than the faketime wrapper, which would run the station as
    // a child of its own: the station keeps the process the test stops and resumes.
    if (!need_server()) GTEST_SKIP() << "no PostgreSQL server";
    struct Skew {
        const char* offset;
        bool first_station;  // whose clock is off: the one holding the capcode, or the other
    };
    for (const Skew s : {Skew{"+31m", false}, Skew{"-31m", true}}) {
        SCOPED_TRACE(std::string(s.offset) +
                     (s.first_station ? " on the first" : " on the second"));
        begin_case(Engine::PostgreSQL);
        const Env skewed = faketime_env(s.offset);
        Env first_env = {{"QRV47_FAULT_POINT", "after-reserve:stop"}};
        if (s.first_station) first_env.insert(first_env.end(), skewed.begin(), skewed.end());
        Pager& a = seat();
        const pid_t pa = start(a, home("first"), first_env);
        if (!stopped(pa)) continue;
        Pager& b = seat();
        EXPECT_EQ(finish(start(b, home("second"), s.first_station ? Env{} : skewed)), 0)
            << slurp(output());
        ::kill(pa, SIGCONT);
        finish(pa);
        expect_invariant();
        // The skew took: the skewed station's log line carries its own (wrong) time, local with
        // its offset ("2026-05-01T14:03:07+02:00").
        const std::string log = home(s.first_station ? "first" : "second") + "/run.csv";
        bool skewed_line = false;
        for (auto line : parse_csv(slurp(log))) {
            const std::string t = line["time"];
            std::tm local{};
            if (t.size() < 25 || !strptime(t.substr(0, 19).c_str(), "%Y-%m-%dT%H:%M:%S", &local))
                continue;
            const long offset = (t[19] == '-' ? -1 : 1) * (std::stol(t.substr(20, 2)) * 3600 +
                                                           std::stol(t.substr(23, 2)) * 60);
            const double off = std::difftime(timegm(&local) - offset, std::time(nullptr));
            skewed_line = skewed_line || std::abs(off) > 25 * 60;
        }
        EXPECT_TRUE(skewed_line) << "the station's clock was not 31 minutes off\n" << slurp(log);
    }
}

// A power cut at a step of a pager: what the disk holds at that moment - the block device
// copied without a sync, so that only what the programs made durable is in the copy - is
// mounted, and the next batch runs on it.  The register (SQLite), the table, the log and the
// station's own folder all live on that file system, as on a single station.  (PostgreSQL's
// own durability is its server's; the cases above cover losing it.)
void FaultHarness::power_cut(const std::vector<std::string>& steps) {
    const bool can = ::getuid() == 0 && run_shell("losetup -f >/dev/null 2>&1") == 0 &&
                     run_shell("command -v mkfs.ext4 >/dev/null") == 0;
    if (!can) {
        if (in_ci()) FAIL() << "CI runs as root and must run the power-cut case (losetup -f)";
        GTEST_SKIP() << "needs root, a free loop device and mkfs.ext4";
    }
    const std::string image = root + "/disk.img", mnt = root + "/disk";
    fs::create_directories(mnt);
    // Initialised at once: no background zeroing writes to the device while it is copied.
    ASSERT_EQ(run_shell("truncate -s 32M " + image + " && mkfs.ext4 -q -F -E " +
                        "lazy_itable_init=0,lazy_journal_init=0 " + image),
              0);
    const std::string loop = shell_output("losetup -f --show " + image);
    ASSERT_FALSE(loop.empty());
    // A long journal commit interval: nothing reaches the disk unless a program syncs it.
    ASSERT_EQ(run_shell("mount -o commit=300,noinit_itable " + loop + " " + mnt), 0);
    struct Unmount {
        std::string mnt, loop;
        ~Unmount() {
            run_shell("umount " + mnt + " 2>/dev/null; losetup -d " + loop + " 2>/dev/null");
        }
    } unmount{mnt, loop};

    begin_case(Engine::SQLite, mnt + "/station");
    next_pager(home("bench"));  // the register, the table and the log exist
    Pager& a = seat();
    std::string points;
    for (const std::string& s : steps) points += (points.empty() ? "" : ",") + s + ":stop";
    const pid_t pid = start(a, home("bench"), {{"QRV47_FAULT_POINT", points}});
    struct Cut {
        std::string step, copy;
        PagerState pager;  // the pager as it stood at the cut
    };
    std::vector<Cut> cuts;
    for (const std::string& s : steps) {
        if (!stopped(pid)) break;
        Cut c{s, root + "/cut-" + s + ".img", a.state()};
        // Read past the device's page cache: the file system writes file data to the device
        // directly, and an earlier copy's cached pages would be stale.
        ASSERT_EQ(run_shell("dd if=" + loop + " of=" + c.copy + " bs=1M iflag=direct status=none"),
                  0);
        cuts.push_back(std::move(c));
        ::kill(pid, SIGCONT);
    }
    EXPECT_EQ(finish(pid), 0) << slurp(output());
    const PagerState earlier = pagers.front()->state();

    for (Cut& c : cuts) {
        SCOPED_TRACE("power cut " + c.step);
        const std::string cut_mnt = root + "/mnt-" + c.step;
        fs::create_directories(cut_mnt);
        // Mounting replays the journal, as the first boot after the cut does.
        ASSERT_EQ(run_shell("mount -o loop " + c.copy + " " + cut_mnt), 0)
            << "the copy of the disk does not mount: " << shell_output("dmesg | tail -n 5");
        dir = cut_mnt + "/station";
        location = dir + "/register.sqlite";
        Pager& next = seat();
        EXPECT_EQ(finish(start(next, home("bench"))), 0) << slurp(output());
        expect_invariant_of({earlier, c.pager, next.state()});
        run_shell("umount " + cut_mnt);
    }
}

TEST_F(FaultHarness, APowerCutAtEveryStep) {
    power_cut({"after-reserve", "after-verify", "after-record", "after-save"});
}

}  // namespace
}  // namespace qrv47::reg
