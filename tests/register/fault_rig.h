#pragma once
// The fault harness's rig: qrv47ctl batch processes (stations) on real USB links to simulated
// boards, each board one pager, and the invariant every case must leave behind, read from the
// boards' memories and from the register as `qrv47ctl register` lists it (the listing, not
// the library's types, so the check holds whatever the register's code looks like inside).
//
// The invariant:
//   1. no capcode is in two pagers (the memories of every board);
//   2. every pager a board received bytes for is recorded in the register or in doubt there;
//   3. nothing is skipped for good without a record saying why: every capcode from the
//      table's first one up to the highest one in a pager is in a pager, recorded or in doubt.
// It is read once every lease of the case has run out on the register's clock: until then a
// capcode whose writer died is held by its lease, and only then is it in doubt.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "image/addresses.h"
#include "image/capcode.h"
#include "register/register.h"
#include "station_process.h"

namespace qrv47::testing {

using Env = std::vector<std::pair<std::string, std::string>>;

// Starts `args` as spawn() does, with `env` added to the environment.  SIGXFSZ is ignored in
// the child, so that a file-size limit set on it later (prlimit) fails its writes as a full
// disk does rather than killing it.  args[0] is looked up on PATH when it has no slash.
inline pid_t spawn_env(const std::vector<std::string>& args, const std::string& output,
                       const Env& env) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::signal(SIGXFSZ, SIG_IGN);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
}

// Waits (up to `seconds`) for `pid` to stop itself at a fault point's SIGSTOP; true when it
// did, false when it ended first (`status_if_ended` then says how) or never stopped.
inline bool wait_stopped(pid_t pid, int& status_if_ended, int seconds = 90) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WUNTRACED | WNOHANG);
        if (r == pid && WIFSTOPPED(status)) return true;
        if (r == pid) {
            status_if_ended = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    status_if_ended = -1;
    return false;
}

// A process under `root` (root included) that is stopped, found through /proc: a station
// started through a wrapper (unshare, a shell) stops as a grandchild the test cannot wait for.
inline pid_t stopped_below(pid_t root) {
    std::ifstream stat("/proc/" + std::to_string(root) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T')
        return root;
    std::ifstream children("/proc/" + std::to_string(root) + "/task/" + std::to_string(root) +
                           "/children");
    pid_t child = 0;
    while (children >> child)
        if (const pid_t found = stopped_below(child)) return found;
    return 0;
}

inline pid_t wait_stopped_below(pid_t root, int seconds = 90) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (const pid_t p = stopped_below(root)) return p;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 0;
}

// The exit status, or -1 when `pid` is still running after `seconds` (it is then left running).
inline int wait_exit_within(pid_t pid, int seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// One pager as the invariant sees it: where it was programmed, how many bytes reached it,
// and the capcode 1 its memory holds.
struct PagerState {
    std::string port;
    int bytes = 0;
    std::uint32_t capcode1 = 0;
};

// A board standing for one pager: it counts the bytes written into it, and can kill the
// station programming it once `kill_after` bytes have been stored (mid-write).
struct Pager {
    explicit Pager(int answer_delay_ms = 0) : board(answer_delay_ms) {
        board.sim->on_memory_written = [this](int, int, int total) {
            bytes = total;
            const pid_t victim = kill_pid.load();
            if (kill_after > 0 && total >= kill_after && victim > 0) {
                ::kill(victim, SIGKILL);
                kill_pid = 0;
            }
        };
    }
    ~Pager() { board.thread.reset(); }  // the thread calls back into this object

    std::string port() const { return board.sim->device_path(); }
    std::uint32_t capcode1() const {
        const int a = capcode_address(0);
        return (std::uint32_t{board.memory.read(a) & 0x7Fu} << 16) |
               (std::uint32_t{board.memory.read(a + 1)} << 8) | board.memory.read(a + 2);
    }
    PagerState state() const { return {port(), bytes.load(), capcode1()}; }

    Board board;
    std::atomic<int> bytes{0};
    int kill_after = 0;
    std::atomic<pid_t> kill_pid{0};
};

// One CSV file's rows as name -> text, quotes undone; a capcode cell's ="0001234" kept as is.
inline std::vector<std::map<std::string, std::string>> parse_csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(cell);
            cell.clear();
        } else if (c == '\n') {
            rows.back().push_back(cell);
            cell.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            cell += c;
            any = true;
        }
    }
    if (!cell.empty()) rows.back().push_back(cell);
    (void)any;
    std::vector<std::map<std::string, std::string>> out;
    if (rows.empty()) return out;
    const std::vector<std::string> header = rows.front();
    for (std::size_t r = 1; r < rows.size(); ++r) {
        if (rows[r].size() < header.size()) continue;
        std::map<std::string, std::string> m;
        for (std::size_t i = 0; i < header.size(); ++i) m[header[i]] = rows[r][i];
        out.push_back(std::move(m));
    }
    return out;
}

inline std::uint32_t digits_of(const std::string& cell) {
    std::uint32_t v = 0;
    for (char c : cell)
        if (c >= '0' && c <= '9') v = v * 10 + static_cast<std::uint32_t>(c - '0');
    return v;
}

// What the register says, through qrv47ctl as a person would ask it.
struct RegisterView {
    std::vector<std::map<std::string, std::string>> records;
    std::set<std::uint32_t> verified;  // capcode 1 of every verified pager
    std::set<std::uint32_t> in_doubt;  // capcodes `register --in-doubt` lists (in range)
    std::set<std::string> recorded_ports;
    std::string listing, in_doubt_listing;
};

inline std::string run_ctl(const std::vector<std::string>& args, const std::string& scratch,
                           const Env& env = {}) {
    const std::string out = scratch + ".ctl";
    std::remove(out.c_str());
    std::vector<std::string> all = {QRV47CTL};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = spawn_env(all, out, env);
    wait_exit_within(pid, 120);
    return slurp(out);
}

// Numbers in `low`..`high` anywhere in `text`: the capcodes a listing names.
inline std::set<std::uint32_t> capcodes_named(const std::string& text, std::uint32_t low,
                                              std::uint32_t high) {
    std::set<std::uint32_t> found;
    std::string run;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text[i] : ' ';
        if (c >= '0' && c <= '9') {
            run += c;
            continue;
        }
        if (!run.empty() && run.size() <= 8) {
            const std::uint32_t v = digits_of(run);
            if (v >= low && v <= high) found.insert(v);
        }
        run.clear();
    }
    return found;
}

inline RegisterView view_register(const std::string& location, const std::string& scratch,
                                  std::uint32_t low, std::uint32_t high, const Env& env) {
    RegisterView v;
    v.listing = run_ctl({"register", "--register", location, "--csv"}, scratch, env);
    v.records = parse_csv(v.listing);
    for (auto& r : v.records) {
        v.recorded_ports.insert(r["port"]);
        if (r["outcome"] == "verified") v.verified.insert(digits_of(r["capcode1"]));
    }
    v.in_doubt_listing = run_ctl({"register", "--register", location, "--in-doubt"}, scratch, env);
    // The capcode leads each line (a process id further on may look like one); an unknown
    // option is a usage error, whose text names no capcode.
    std::istringstream lines(v.in_doubt_listing);
    for (std::string line; std::getline(lines, line);)
        for (std::uint32_t c :
             capcodes_named(line.substr(0, line.find_first_of(" \t,")), low, high))
            v.in_doubt.insert(c);
    return v;
}

// libfaketime's offset to a moment a minute after every lease taken now has run out.
inline std::string lease_ended_offset() {
    return "+" + std::to_string(reg::kLeaseSeconds + 60);
}

// A process's environment with its clock moved by `offset` (libfaketime's syntax, "+31m"),
// or nothing when libfaketime is not installed.  A sanitized build wants its own runtime first
// among the loaded libraries: told to accept libfaketime before it.
inline Env faketime_env(const std::string& offset) {
    static const std::string lib = [] {
        std::string found;
        if (FILE* p =
                ::popen("find /usr/lib -name libfaketime.so.1 2>/dev/null | head -n 1", "r")) {
            char buf[512];
            if (std::fgets(buf, sizeof buf, p)) found = buf;
            ::pclose(p);
        }
        while (!found.empty() && found.back() == '\n') found.pop_back();
        return found;
    }();
    if (lib.empty()) return {};
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", lib},
            {"FAKETIME", offset},
            {"ASAN_OPTIONS", std::string(asan && *asan ? std::string(asan) + ":" : "") +
                                 "verify_asan_link_order=0"}};
}

// The environment of a listing made once every lease of the case has run out: a writing row
// whose process died is in doubt only then (until then it is held, by a lease).  For a SQLite
// register the listing's own clock is the database's, moved on by libfaketime; a PostgreSQL
// server's clock is moved by the test that runs it.
inline Env leases_ended(const std::string& location) {
    if (location.rfind("postgres", 0) == 0) return {};
    return faketime_env(lease_ended_offset());
}

// Checks the invariant over every pager of a case; `first` is the table's first capcode.
// `env`: the listings' environment (leases_ended()).
inline void expect_invariant(const std::vector<PagerState>& pagers, const std::string& location,
                             const std::string& scratch, std::uint32_t first, const Env& env = {}) {
    const std::uint32_t high = first + 1000;
    const RegisterView reg = view_register(location, scratch, first, high, env);
    const std::string said = "register:\n" + reg.listing + "in doubt:\n" + reg.in_doubt_listing;
    // 1. No capcode in two pagers.
    std::map<std::uint32_t, int> in_pagers;
    for (const PagerState& p : pagers)
        if (p.bytes > 0 && p.capcode1 >= first && p.capcode1 <= high) ++in_pagers[p.capcode1];
    for (const auto& [capcode, count] : in_pagers)
        EXPECT_EQ(count, 1) << "capcode " << capcode << " is in " << count << " pagers\n" << said;
    // 2. Every pager that received bytes is recorded or in doubt.  A pager whose write ended
    // before its capcode's bytes holds none of the table's; the register must still name it,
    // by its port or by a capcode in doubt that no other pager accounts for.
    std::set<std::uint32_t> doubt_left = reg.in_doubt;
    for (const auto& held : in_pagers) doubt_left.erase(held.first);
    for (const PagerState& p : pagers) {
        if (p.bytes == 0) continue;
        bool accounted = false;
        if (in_pagers.count(p.capcode1)) {
            accounted = reg.verified.count(p.capcode1) || reg.in_doubt.count(p.capcode1);
        } else if (reg.recorded_ports.count(p.port)) {
            accounted = true;
        } else if (!doubt_left.empty()) {
            doubt_left.erase(doubt_left.begin());
            accounted = true;
        }
        EXPECT_TRUE(accounted) << "the pager on " << p.port << " received " << p.bytes
                               << " bytes (capcode 1 now " << p.capcode1
                               << ") and is neither recorded nor in doubt\n"
                               << said;
    }
    // 3. Nothing passed over for good without a record saying why.
    if (in_pagers.empty()) return;
    const std::uint32_t top = in_pagers.rbegin()->first;
    for (std::uint32_t c = first; c < top; ++c)
        EXPECT_TRUE(in_pagers.count(c) || reg.verified.count(c) || reg.in_doubt.count(c))
            << "capcode " << c << " was passed over (the highest in a pager is " << top
            << "), and the register says of it neither programmed nor in doubt\n"
            << said;
}

}  // namespace qrv47::testing
