/*
 * Runs a randomised stress test of the qrv47ctl command-line tool against a shared register,
 * either SQLite or a private PostgreSQL server. Simulated stations, each with one or more
 * simulated boards, run as child processes at the same time, and faults are injected into them:
 * kills, pauses, stops at fault points, silent boards, full disks and server outages. round()
 * plans one run per station, drives the runs all together, lets stopped runs go on after another
 * station has worked past their lease, then reads the register, links new records to the pagers
 * written, and checks the invariants. Pager memories live in files and are copied to and from the
 * boards between runs. A round that breaks an invariant prints its history and the previous
 * round's, and the folder is kept.
 */
#include "campaign.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "image/capcode.h"
#include "image/default_tables.h"
#include "invariant.h"
#include "register/database.h"
#include "sim/memory_file.h"
#include "tablefile/table_file.h"

namespace qrv47::campaign {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A station run that neither ends nor stops for this long hangs.
constexpr int kHangSeconds = 150;
// Listings and settlements are made this far ahead on the register's clock, past every lease,
// those a station running ahead of the others took included.
const std::string kPastLeases = "+" + std::to_string(3 * reg::kLeaseSeconds);

// The six fault-point names a "point" fault chooses from with pick(6); the "lease" fault uses only
// the second and third.
const char* const kPoints[] = {"before-reserve", "after-reserve", "after-gate",
                               "after-verify",   "after-record",  "after-save"};

// Builds a short command line for the history. Any argument that begins with the qrv47ctl path is
// printed as the bare name, e.g. {QRV47CTL, "batch", "--count", "2"} gives "qrv47ctl batch --count
// 2".
std::string joined(const std::vector<std::string>& args) {
    std::string s;
    for (const std::string& a : args) {
        if (a.rfind(QRV47CTL, 0) == 0) {
            s += "qrv47ctl";
            continue;
        }
        s += (s.empty() ? "" : " ") + a;
    }
    return s;
}

// The station as a process: qrv47ctl with `env` added, standard input from `input` (a
// terminal the campaign answers through) or /dev/null, both outputs appended to `output`, and a
// file-size limit when `fsize` >= 0 (its writes past it then fail as on a full disk: SIGXFSZ is
// ignored).  It runs above the load, as the boards do, so that a busy machine does not make it miss
// the link's time-outs.
pid_t spawn_station(const std::vector<std::string>& args, const std::string& output,
                    const testing::Env& env, long fsize, int input = -1) {
    // On failure fork returns -1, and that is what the caller gets back; it is never 0, so the
    // caller never runs the child's branch.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    (void)sim::raise_above_load();
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    const int in = input >= 0 ? input : ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    // Overwrites variables already set, and later entries win, so a run's own env entries can
    // override the station defaults that start() puts before them.
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::signal(SIGXFSZ, SIG_IGN);
    // The soft and hard limits are both set, so the station cannot raise its own limit again.
    if (fsize >= 0) {
        const rlimit limit{static_cast<rlim_t>(fsize), static_cast<rlim_t>(fsize)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The pointers point into `args`, which the child never changes between here and exec, so they
    // stay valid.
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Whether `pid` waits for its standard input (blocked in read(0), x86-64 and arm64 number
// the call 0 and 63) with nothing left unread on its terminal `tty`: it asks, and the last
// answer is taken.
bool waits_for_answer(pid_t pid, int tty) {
    // The file starts with the number of the blocked system call and then its first argument in
    // hex; "0x0" means file descriptor 0.
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string call, fd;
    if (!(in >> call >> fd) || fd != "0x0") return false;
#if defined(__aarch64__)
    if (call != "63") return false;
#else
    if (call != "0") return false;
#endif
    // Bytes the campaign has already written but the station has not read yet mean an answer is on
    // its way, so the station is not counted as waiting.
    int unread = 0;
    return ::ioctl(tty, FIONREAD, &unread) == 0 && unread == 0;
}

// Whether this system shows a child's blocked call (/proc/PID/syscall needs the right to
// trace it, which a hardened kernel may withhold): without it nobody could tell when a station
// asks, and the runs of several pagers on one board are left out.
bool can_see_waits() {
    // The child blocks in read on the pipe, which gives a known blocked call to look for.
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        char c;
        ::close(fds[1]);
        ::_exit(::read(fds[0], &c, 1) < 0 ? 1 : 0);
    }
    ::close(fds[0]);
    // Polls for about a second, 200 times with 5 ms between. A file that cannot be read, or that
    // only says "running", counts as not seen.
    bool seen = false;
    for (int i = 0; i < 200 && !seen; ++i) {
        std::ifstream in("/proc/" + std::to_string(child) + "/syscall");
        std::string call;
        // A readable first field other than "running" shows the call the child is blocked in.
        seen = static_cast<bool>(in >> call) && call != "running";
        if (!seen) std::this_thread::sleep_for(5ms);
    }
    ::close(fds[1]);
    ::waitpid(child, nullptr, 0);
    // The write end is closed before waiting, so the child's read ends on end of file and the
    // child is reaped.
    return seen;
}

// Returns the last n lines, each newline after the first turned into the history's indent. For
// "a\nb\nc\n" with n 2, the loop stops on the newline after "a", and the result is "b\n      | c\n
// | ". A text with fewer lines is returned whole.
std::string last_lines(const std::string& text, int n) {
    std::size_t from = text.size();
    // The loop runs n + 1 times because a final newline ends the last line and counts as one of
    // the breaks it finds.
    for (int i = 0; i <= n && from > 0; ++i) {
        const std::size_t nl = text.rfind('\n', from - 1);
        from = nl == std::string::npos ? 0 : nl;
    }
    std::string tail = text.substr(from == 0 ? 0 : from + 1);
    std::string out;
    for (char c : tail) out += c == '\n' ? std::string("\n      | ") : std::string(1, c);
    return out;
}

}  // namespace

// One station's run through its whole life. pid 0 means the run was never started, status -1 means
// it is still running, kill_ms and pause_ms of -1 mean no such fault is pending, and answers of -1
// means no pseudo-terminal.
struct Campaign::Run {
    Station* station = nullptr;
    std::vector<BoardSlot*> boards;
    std::vector<std::string> args;
    std::string what, fault = "none", output;
    testing::Env env;
    long fsize = -1;
    pid_t pid = 0;
    Clock::time_point began;
    int kill_ms = -1, pause_ms = -1, pause_for_ms = 0;
    bool paused = false, lease = false, stopped = false, killed = false;
    Clock::time_point resume_at;
    int status = -1;
    // A one-board batch of several pagers asks for each next pager on its terminal: the
    // campaign answers through this pseudo-terminal (master, and the station's side).
    int answers = -1, answers_read = -1;
    // How many times this run has asked for a next pager; answer_seat_next uses it to number the
    // pager asked for.
    int asked = 0;
};

Campaign::Campaign(const Options& options, bool postgres)
    : options_(options), postgres_(postgres), rng_(options.seed) {}

// Boards are released before the engine and the server, and the folder is removed last, unless
// keep was asked for or was set by a round that broke an invariant.
Campaign::~Campaign() {
    for (Station& s : stations_) s.boards.clear();
    spare_.boards.clear();
    engine_.reset();
    server_.reset();
    if (!root_.empty() && !options_.keep) fs::remove_all(root_);
}

// Counts only pagers that have been written at least once; fresh pagers that were never written
// are not included.
std::size_t Campaign::pagers() const {
    return static_cast<std::size_t>(
        std::count_if(pagers_.begin(), pagers_.end(), [](const Pager& p) { return p.touched; }));
}

void Campaign::note(const std::string& line) {
    history_.push_back(line);
}

bool Campaign::setup(std::string& why) {
    // Every run of the campaign gets its own temporary folder holding the table, the register, the
    // pager memories and the station homes.
    char tmpl[] = "/tmp/qrv47-campaign-XXXXXX";
    root_ = ::mkdtemp(tmpl);
    fs::create_directories(root_ + "/pagers");
    table_ = root_ + "/site.tbl";
    PagerImage image = assemble_default_image(default_tables());
    // The shared table starts with capcode kFirst in slot 0; every station copies this table.
    store_capcode(image, 0, kFirst);
    if (Status s = write_table_file(table_, image); !s) {
        why = "the table: " + s.message();
        return false;
    }
    if (postgres_) {
        server_ = std::make_unique<testing::OwnServer>();
        if (!server_->start(why)) return false;
        ::setenv("QRV47_TEST_POSTGRES", server_->url.c_str(), 1);
        engine_ = std::make_unique<testing::PostgresEngine>();
        location_ = engine_->create(why);
        if (location_.empty()) return false;
    } else {
        location_ = root_ + "/register.sqlite";
    }
    const std::string out = root_ + "/setup.out";
    // Every setup command appends to one setup.out, so a failure message shows the output of every
    // command run so far.
    const auto ctl = [&](std::vector<std::string> args) {
        args.insert(args.begin(), QRV47CTL);
        const int status = testing::wait_exit(spawn_station(args, out, {}, -1));
        note("setup: " + joined(args) + " -> " + std::to_string(status));
        return status;
    };
    // Every pager also answers to a declared group capcode, in its third slot.
    const std::string group = std::to_string(kGroupFirst);
    // The range is given as "first-last", e.g. "kGroupFirst-kGroupLast" as numbers, and is added
    // before the table's capcode3 refers to it.
    if (ctl({"register", "group", "add", group + "-" + std::to_string(kGroupLast), "--register",
             location_}) != 0 ||
        ctl({"set", table_, "capcode3=" + group, "capcode3.enable=on"}) != 0) {
        why = "the group capcodes:\n" + testing::slurp(out);
        return false;
    }
    const auto make_station = [&](Station& st, const std::string& name, int boards) {
        st.home = root_ + "/" + name;
        fs::create_directories(st.home);
        st.table = st.home + "/site.tbl";
        fs::copy_file(table_, st.table);
        for (int b = 0; b < boards; ++b) {
            auto slot = std::make_unique<BoardSlot>();
            BoardSlot* raw = slot.get();
            slot->rig =
                std::make_unique<testing::Board>(0, false, [raw](int address, int, int total) {
                    // A write address that does not go beyond the previous one marks a new pass
                    // over the pager, which counts as one write. Once written_off has set
                    // last_address to the int maximum, the first address of the next run always
                    // counts.
                    if (address <= raw->last_address.exchange(address)) raw->writes.fetch_add(1);
                    raw->stored = total;
                    const int after = raw->kill_after.load();
                    const pid_t victim = raw->victim.load();
                    // Kills the victim once the bytes stored in this run, counted from run_base,
                    // reach kill_after; victim is then set to 0 so the kill is sent only once.
                    if (after > 0 && total - raw->run_base.load() >= after && victim > 0) {
                        ::kill(victim, SIGKILL);
                        raw->victim = 0;
                    }
                });
            if (!slot->rig->opened) {
                why = "a simulated board: " + slot->rig->opened.message();
                return false;
            }
            st.boards.push_back(std::move(slot));
        }
        return true;
    };
    // Each station gets 1 to max_boards boards at random. The spare station always has one board
    // and is used only by pass_the_lease.
    stations_.resize(static_cast<std::size_t>(options_.stations));
    for (int k = 0; k < options_.stations; ++k)
        if (!make_station(stations_[k], "station" + std::to_string(k + 1),
                          between(1, options_.max_boards)))
            return false;
    if (!make_station(spare_, "spare", 1)) return false;
    // A block job and a customer's list, which stations take pagers from.
    if (ctl({"job", "new", "block", "--table", table_, "--block", "300", "--customer", "Ward 7",
             "--register", location_}) != 0) {
        why = "job new block failed:\n" + testing::slurp(out);
        return false;
    }
    if (!make_list_job("list", "")) {
        why = "job new list failed:\n" + testing::slurp(out);
        return false;
    }
    return true;
}

// A customer's list of 60 pagers in its own run of capcodes; `bad_cell` (when not empty)
// spoils one random row's cell.  True when the job was made.
bool Campaign::make_list_job(const std::string& name, const std::string& bad_cell) {
    const std::string csv = root_ + "/" + name + ".csv";
    // bad_row is drawn even when no cell is spoiled, so the random sequence moves on the same way
    // either way.
    const int rows = 60, bad_row = pick(rows);
    // Each list has its own block of 1000 capcodes: with names_ at 2, row 0 gets kListFirst + 2000
    // and kListFirst + 2500, and row 59 gets kListFirst + 2059 and kListFirst + 2559.
    const std::uint32_t first = kListFirst + static_cast<std::uint32_t>(names_++) * 1000;
    std::ofstream list(csv);
    list << "capcode1,capcode2,capcode2.enable\n";
    for (int r = 0; r < rows; ++r) {
        std::string c1 = std::to_string(first + static_cast<std::uint32_t>(r));
        std::string c2 = std::to_string(first + 500 + static_cast<std::uint32_t>(r));
        // pick(2) chooses which of the row's two cells gets the bad value.
        if (r == bad_row && !bad_cell.empty()) (pick(2) ? c1 : c2) = bad_cell;
        list << c1 << "," << c2 << ",on\n";
    }
    list.close();
    const std::vector<std::string> args = {QRV47CTL, "job",    "new", name,         "--table",
                                           table_,   "--rows", csv,   "--register", location_};
    const std::string out = root_ + "/" + name + ".out";
    const int status = testing::wait_exit(spawn_station(args, out, {}, -1));
    note("job new " + name + (bad_cell.empty() ? "" : " (bad cell \"" + bad_cell + "\")") + " -> " +
         std::to_string(status) + "\n      | " + last_lines(testing::slurp(out), 2));
    // Statuses of 128 and up stand for a death by signal (128 + signal), which is a breach; an
    // ordinary refusal of a bad list is not.
    if (status >= 128)
        breaches_.push_back("job new " + name + " crashed (" + std::to_string(status) + ")");
    return status == 0;
}

int Campaign::fresh_pager() {
    Pager p;
    // A pager's id is its index in pagers_, and its memory file is named after it, so ids are
    // never reused.
    p.id = static_cast<int>(pagers_.size());
    p.memfile = root_ + "/pagers/P" + std::to_string(p.id) + ".mem";
    (void)sim::save_memory_file(
        p.memfile, sim::PagerMemory::factory(assemble_default_image(default_tables())));
    pagers_.push_back(p);
    return p.id;
}

void Campaign::seat(BoardSlot& board, int pager) {
    // Starts from erased memory, so a memory file that is missing or cannot be read leaves the
    // board holding an erased pager.
    sim::PagerMemory memory = sim::PagerMemory::erased();
    (void)sim::load_memory_file(pagers_[pager].memfile, memory);
    board.rig->memory.bytes() = memory.bytes();
    board.seated = pager;
}

// Copies the board's memory back into the seated pager's file; does nothing for an empty board.
void Campaign::take_back(BoardSlot& board) {
    if (board.seated < 0) return;
    (void)sim::save_memory_file(pagers_[board.seated].memfile, board.rig->memory);
}

// Collects a board's writes since the last call. Each write gets the next epoch of its pager: a
// pager already at 2 writes, with 2 writes counted, gets entries (id, 3) and (id, 4) and ends at
// 4. The memory is saved only when something was written.
bool Campaign::written_off(BoardSlot& board) {
    // Resets the pass detector, so the first address the board sees next starts a new write.
    board.last_address = std::numeric_limits<int>::max();
    const int writes = board.writes.exchange(0);
    if (board.seated < 0 || writes == 0) return false;
    Pager& p = pagers_[board.seated];
    p.touched = true;
    for (int k = 0; k < writes; ++k) board.written.push_back({p.id, ++p.writes});
    take_back(board);
    return true;
}

// Between runs: a programmed pager leaves the board for a fresh one; a pager whose write
// failed is seated again or put aside for a fresh one, as the technician chooses.
void Campaign::reseat(BoardSlot& board) {
    // A pager that was never written and was not lost stays seated, so a run that wrote nothing
    // gets it again.
    if (board.seated >= 0 && !pagers_[board.seated].touched && !pagers_[board.seated].lost) return;
    // A pager whose run failed is kept half the time. Otherwise, and always for a lost pager or an
    // empty board, a fresh pager is seated.
    if (board.seated >= 0 && board.last_failed && !pagers_[board.seated].lost && chance(0.5)) {
        note("  the failed pager P" + std::to_string(board.seated) + " is seated again on " +
             board.port());
        return;
    }
    seat(board, fresh_pager());
}

// Pagers that have been written, are not lost and sit on no board, station or spare; only these
// can come back or be replaced.
std::vector<int> Campaign::shelf() const {
    std::set<int> on_boards;
    for (const Station& s : stations_)
        for (const auto& b : s.boards) on_boards.insert(b->seated);
    for (const auto& b : spare_.boards) on_boards.insert(b->seated);
    std::vector<int> out;
    for (const Pager& p : pagers_)
        if (p.touched && !p.lost && !on_boards.count(p.id)) out.push_back(p.id);
    return out;
}

// Two boards give "--link usb --port A --port B --register location", with one --port for each
// board in order.
std::vector<std::string> Campaign::link_args(const std::vector<BoardSlot*>& boards) const {
    std::vector<std::string> a = {"--link", "usb"};
    for (const BoardSlot* b : boards) {
        a.push_back("--port");
        a.push_back(b->port());
    }
    a.push_back("--register");
    a.push_back(location_);
    return a;
}

// What a station does this round.
std::unique_ptr<Campaign::Run> Campaign::plan(Station& st) {
    auto run = std::make_unique<Run>();
    run->station = &st;
    for (auto& b : st.boards) reseat(*b);
    // The empty answer passes no --yes or --no, so the station's questions get their default
    // handling.
    const std::vector<std::string> answers = {"", "--yes", "--no"};
    const std::string answer = answers[pick(3)];
    int roll = pick(100);
    // A badcell round makes a spoiled list job and starts no station process; round() handles it.
    if (roll < 8 && enabled("badcell")) {
        run->what = "badcell";
        return run;
    }
    const std::vector<int> shelved = shelf();
    std::vector<const Attributed*> replaceable;
    // A pager can be replaced only if it is on the shelf, not lost, and its record came from its
    // latest write, which is when its write count still equals the record's epoch.
    for (const Attributed& a : attributed_)
        if (!pagers_[a.pager].lost && pagers_[a.pager].writes == a.epoch &&
            std::find(shelved.begin(), shelved.end(), a.pager) != shelved.end())
            replaceable.push_back(&a);
    std::vector<BoardSlot*> all;
    for (auto& b : st.boards) all.push_back(b.get());
    const std::string count = std::to_string(all.size());
    const std::string log = st.home + "/run.csv";
    // The checks fall through: a roll of 10 with nothing replaceable and nothing on the shelf
    // skips "replace" and "returned", and the run becomes a block job.
    if (roll < 20 && !replaceable.empty()) {
        const Attributed& a = *replaceable[pick(static_cast<int>(replaceable.size()))];
        // The pager counts as lost from now on, so it is never seated or settled as held again.
        pagers_[a.pager].lost = true;
        run->what = "replace";
        run->boards = {all.front()};
        run->args = {QRV47CTL,
                     "write",
                     st.table,
                     "--replace",
                     std::to_string(a.capcodes[0]),
                     "--reason",
                     "lost by its customer"};
        note("  P" + std::to_string(a.pager) + " (record " + std::to_string(a.record) +
             ") is lost by its customer");
    } else if (roll < 35 && !shelved.empty()) {
        const int back = shelved[pick(static_cast<int>(shelved.size()))];
        run->what = "returned";
        run->boards = {all.front()};
        seat(*all.front(), back);
        note("  P" + std::to_string(back) + " comes back and is seated on " + all.front()->port());
        run->args = {QRV47CTL, "batch", st.table, "--increase", "1", "--count", "1", "--log", log};
    } else if (roll < 55) {
        run->what = "job";
        run->boards = all;
        run->args = {QRV47CTL, "batch", "--job", "block", "--count", count, "--log", log};
    } else if (roll < 70) {
        run->what = "list";
        run->boards = all;
        const std::string list = lists_[pick(static_cast<int>(lists_.size()))];
        run->args = {QRV47CTL, "batch", "--job", list, "--count", count, "--log", log};
    } else {
        run->what = "batch";
        run->boards = all;
        run->args = {QRV47CTL,  "batch", st.table, "--increase", "1",
                     "--count", count,   "--log",  log};
    }
    // One board: now and then several pagers in one run, each next one seated when the
    // station asks on its terminal (a pseudo-terminal the campaign answers through; the
    // questions about pagers are answered on the command line, so that only this one is
    // read from it).
    std::string preset = answer;
    static const bool answerable = can_see_waits();
    if (run->boards.size() == 1 && run->what != "replace" && answerable && chance(0.4)) {
        const auto c = std::find(run->args.begin(), run->args.end(), "--count");
        *(c + 1) = std::to_string(between(2, 3));
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            run->answers = master;
            // Both ends are close-on-exec; dup2 onto standard input clears that flag on the copy,
            // so the station inherits only its own side.
            run->answers_read = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
            // A pager question left to the terminal would read the campaign's seat answers, so one
            // of --yes or --no is always passed here.
            if (preset.empty()) preset = pick(2) ? "--yes" : "--no";
        } else if (master >= 0) {
            ::close(master);
        }
    }
    const std::vector<std::string> link = link_args(run->boards);
    run->args.insert(run->args.end(), link.begin(), link.end());
    // The preset answer goes last, after the link arguments.
    if (!preset.empty()) run->args.push_back(preset);
    return run;
}

void Campaign::apply_fault(Run& run) {
    std::vector<std::string> kinds;
    for (const char* k : {"kill", "point", "midwrite", "pause", "lease", "silent", "diskfull"})
        if (enabled(k)) kinds.push_back(k);
    // With no boards (a badcell plan), no fault kinds enabled, or a 40% draw, the run has no
    // fault.
    if (run.boards.empty() || kinds.empty() || chance(0.4)) return;
    run.fault = kinds[pick(static_cast<int>(kinds.size()))];
    // A replace run never gets the lease fault; it gets a fault point instead.
    if (run.fault == "lease" && run.what == "replace") run.fault = "point";
    if (run.fault == "kill") {
        // drive() sends SIGKILL once this many milliseconds after the start, from 0 to 700.
        run.kill_ms = between(0, 700);
        run.fault += " at " + std::to_string(run.kill_ms) + " ms";
    } else if (run.fault == "point") {
        const std::string point = kPoints[pick(6)];
        run.env.push_back({"QRV47_FAULT_POINT", point});
        run.fault += " " + point;
    } else if (run.fault == "midwrite") {
        BoardSlot& b = *run.boards[pick(static_cast<int>(run.boards.size()))];
        // The board's write callback kills the station after 1 to 1100 bytes of this run; start()
        // names the victim.
        b.kill_after = between(1, 1100);
        run.fault += " after " + std::to_string(b.kill_after.load()) + " bytes on " + b.port();
    } else if (run.fault == "pause") {
        run.pause_ms = between(0, 2000);
        run.pause_for_ms = between(300, 4000);
        run.fault += " at " + std::to_string(run.pause_ms) + " ms for " +
                     std::to_string(run.pause_for_ms) + " ms";
    } else if (run.fault == "lease") {
        // The ":stop" suffix makes the station stop itself at the step. drive() sees it as a stop
        // it did not cause, and pass_the_lease takes over.
        const std::string point = pick(2) ? "after-reserve" : "after-gate";
        run.env.push_back({"QRV47_FAULT_POINT", point + ":stop"});
        run.lease = true;
        run.fault += " " + point;
    } else if (run.fault == "silent") {
        BoardSlot& b = *run.boards[pick(static_cast<int>(run.boards.size()))];
        const int after = between(0, 40);
        b.rig->sim->inject(sim::UsbBoardFault::NoAnswer, after);
        run.fault += " " + b.port() + " after " + std::to_string(after) + " frames";
    } else if (run.fault == "diskfull") {
        // Sets the station's file-size limit; 0 makes every write past the start of a file fail.
        run.fsize = between(0, 200000);
        run.fault += " past " + std::to_string(run.fsize) + " bytes";
    }
}

void Campaign::start(Run& run) {
    run.output = run.station->home + "/run.out";
    // Each run's output starts empty, so finish() shows only this run's last lines.
    std::remove(run.output.c_str());
    // Each station keeps its own data and settings under its home folder; entries from the run's
    // env come after these, so they win.
    testing::Env env = {{"XDG_DATA_HOME", run.station->home},
                        {"XDG_CONFIG_HOME", run.station->home}};
    env.insert(env.end(), run.env.begin(), run.env.end());
    // Snapshots each board's byte count, so a midwrite fault counts bytes from this run only.
    for (BoardSlot* b : run.boards) b->run_base = b->stored.load();
    run.began = Clock::now();
    run.pid = spawn_station(run.args, run.output, env, run.fsize, run.answers_read);
    // Only the board that has a midwrite fault gets a victim.
    for (BoardSlot* b : run.boards)
        if (b->kill_after > 0) b->victim = run.pid;
    ++tally_.runs;
}

// Runs every planned station at once, with their faults, until each has ended or stopped at
// its lease fault; the PostgreSQL server's faults come from here too.
void Campaign::drive(std::vector<std::unique_ptr<Run>>& runs) {
    // pg_at is the server fault's time in ms after driving starts (-1 when there is none or it is
    // done), and pg_for is the point, also from the start, at which a freeze is lifted.
    std::string pg_fault;
    int pg_at = -1, pg_for = 0;
    bool frozen = false;
    if (postgres_) {
        std::vector<std::string> kinds;
        for (const char* k : {"pg-restart", "pg-freeze", "pg-kill"})
            if (enabled(k)) kinds.push_back(k);
        if (!kinds.empty() && chance(0.5)) {
            pg_fault = kinds[pick(static_cast<int>(kinds.size()))];
            pg_at = between(0, 2500);
            pg_for = between(500, 5000);
            note("  fault: " + pg_fault + " at " + std::to_string(pg_at) + " ms" +
                 (pg_fault == "pg-freeze" ? " for " + std::to_string(pg_for) + " ms" : ""));
            ++tally_.faults[pg_fault];
        }
    }
    const Clock::time_point began = Clock::now();
    const auto since = [](Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
    };
    for (;;) {
        bool going = false;
        for (auto& r : runs) {
            // Runs that ended, that stopped at their lease step, or that never started are no
            // longer watched.
            if (!r->pid || r->status >= 0 || r->stopped) continue;
            int status = 0;
            const pid_t got = ::waitpid(r->pid, &status, WNOHANG | WUNTRACED);
            // A stop reported while the campaign has not paused the run can only come from the
            // station's own ":stop"; stops the campaign caused itself are ignored and the run
            // stays going.
            if (got == r->pid && WIFSTOPPED(status) && !r->paused) {
                r->stopped = true;  // at its lease fault's step
                continue;
            }
            if (got == r->pid && !WIFSTOPPED(status)) {
                // The same status convention as elsewhere: the exit code, or 128 plus the signal,
                // e.g. 137 for SIGKILL.
                r->status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                continue;
            }
            going = true;
            if (r->kill_ms >= 0 && since(r->began) >= r->kill_ms) {
                ::kill(r->pid, SIGKILL);
                // Marked done so the kill is sent only once.
                r->kill_ms = -1;
            }
            if (r->pause_ms >= 0 && since(r->began) >= r->pause_ms) {
                ::kill(r->pid, SIGSTOP);
                r->paused = true;
                r->resume_at = Clock::now() + std::chrono::milliseconds(r->pause_for_ms);
                r->pause_ms = -1;
            }
            if (r->paused && Clock::now() >= r->resume_at) {
                ::kill(r->pid, SIGCONT);
                r->paused = false;
            }
            // Answers a seat-next prompt only while the station is blocked reading the terminal
            // and nothing is left unread, so each prompt gets one answer.
            if (r->answers >= 0 && waits_for_answer(r->pid, r->answers_read)) answer_seat_next(*r);
            if (since(r->began) > kHangSeconds * 1000) {
                breaches_.push_back("a station hangs: " + joined(r->args));
                ::kill(r->pid, SIGCONT);
                ::kill(r->pid, SIGKILL);
            }
        }
        // The server fault happens only while some run is still going or the server is frozen; a
        // fault due after every run has ended is not applied.
        if (pg_at >= 0 && since(began) >= pg_at) {
            pg_at = -1;
            if (pg_fault == "pg-restart") server_->restart();
            if (pg_fault == "pg-kill") server_->terminate_connections();
            if (pg_fault == "pg-freeze") {
                server_->signal_all(SIGSTOP);
                frozen = true;
            }
        }
        if (frozen && since(began) >= pg_for) {
            server_->signal_all(SIGCONT);
            frozen = false;
        }
        // A frozen server is always thawed before driving ends.
        if (!going && !frozen) break;
        std::this_thread::sleep_for(10ms);
    }
}

// Waits up to `seconds` for the run. A run still alive then is recorded as hanging, killed, and
// reaped.
int Campaign::wait_run(Run& run, int seconds) {
    const int status = testing::wait_exit_within(run.pid, seconds);
    if (status >= 0) return status;
    breaches_.push_back("a station hangs: " + joined(run.args));
    ::kill(run.pid, SIGCONT);
    ::kill(run.pid, SIGKILL);
    return testing::wait_exit(run.pid);
}

// The station asks for the next pager: the one on the board is taken off (a fresh one
// seated) or seated again, and Enter pressed; now and then the technician finishes instead.
void Campaign::answer_seat_next(Run& run) {
    // Prompts come only from one-board runs, so the first board is the run's only board.
    BoardSlot& board = *run.boards.front();
    ++run.asked;
    // The pager just programmed is counted and saved before the board's memory is changed.
    const bool wrote = written_off(board);
    std::string said = "  " + run.station->home.substr(root_.size() + 1) + " asks for pager " +
                       std::to_string(run.asked + 1) + ": ";
    std::string reply = "\n";
    // 15% of the time the technician answers "q" and the batch ends early; otherwise Enter asks
    // for the next pager.
    if (chance(0.15)) {
        reply = "q\n";
        said += "q (finished)";
    } else if (wrote && !pagers_[board.seated].lost && chance(0.3)) {
        said += "P" + std::to_string(board.seated) + " seated again";
    } else {
        seat(board, fresh_pager());
        said += "fresh P" + std::to_string(board.seated);
    }
    note(said);
    if (::write(run.answers, reply.data(), reply.size()) < 0) note("  (the answer was not taken)");
}

// A station stopped at a step of its pager for longer than its lease: meanwhile the spare
// station, its clock past that lease, programs the next pager; then the stopped one goes on.
void Campaign::pass_the_lease(Run& stopped) {
    // The spare station has exactly one board; a pager left on it since its last run is kept or
    // replaced by reseat.
    BoardSlot& board = *spare_.boards.front();
    reseat(board);
    Run late;
    late.station = &spare_;
    late.what = "batch past the lease";
    late.boards = {&board};
    late.args = {QRV47CTL,     "batch", spare_.table,
                 "--increase", "1",     "--count",
                 "1",          "--log", spare_.home + "/run.csv"};
    const std::vector<std::string> link = link_args(late.boards);
    late.args.insert(late.args.end(), link.begin(), link.end());
    // The late station's clock is one lease plus 60 s ahead, so the stopped station's reservation
    // has run out for it.
    const std::string ahead = "+" + std::to_string(reg::kLeaseSeconds + 60);
    // PostgreSQL keeps time on the server, so the server's clock is moved; SQLite uses the
    // station's own clock, moved by faketime in its env.
    if (postgres_)
        server_->set_clock(ahead);
    else
        late.env = testing::faketime_env(ahead);
    start(late);
    late.status = wait_run(late, kHangSeconds);
    // The clock is put back before the stopped station resumes, so it does not go on in the
    // future.
    if (postgres_) server_->set_clock("+0");
    finish(late);
    // Every board of a gang stops at the step in turn: each is let go on.
    const Clock::time_point until = Clock::now() + std::chrono::seconds(kHangSeconds);
    ::kill(stopped.pid, SIGCONT);
    while (Clock::now() < until) {
        int status = 0;
        const pid_t got = ::waitpid(stopped.pid, &status, WNOHANG | WUNTRACED);
        if (stopped.answers >= 0 && waits_for_answer(stopped.pid, stopped.answers_read))
            answer_seat_next(stopped);
        if (got == stopped.pid && WIFSTOPPED(status)) {
            ::kill(stopped.pid, SIGCONT);
        } else if (got == stopped.pid) {
            stopped.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    // With zero seconds this only checks: a station still alive after kHangSeconds counts as
    // hanging and is killed.
    stopped.status = wait_run(stopped, 0);
}

// After a run: its pagers' memories kept, its history written, a crash noted.
void Campaign::finish(Run& run) {
    std::ostringstream s;
    s << "  " << run.station->home.substr(root_.size() + 1) << " " << run.what << ": "
      << joined(run.args) << "\n      fault: " << run.fault << "; exit " << run.status;
    for (BoardSlot* b : run.boards) {
        // The board's faults are cleared before its writes are counted, so nothing is left over
        // for the next run.
        b->kill_after = 0;
        b->victim = 0;
        b->rig->sim->inject(sim::UsbBoardFault::None);
        // reseat() reads this flag to decide whether to put the same pager back.
        b->last_failed = run.status != 0;
        const bool wrote = written_off(*b);
        s << "\n      " << b->port() << ": P" << b->seated << (wrote ? " written" : " untouched");
    }
    // Both terminal descriptors are closed and set to -1, so a second finish closes nothing.
    for (int* fd : {&run.answers, &run.answers_read}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
    s << "\n      | " << last_lines(testing::slurp(run.output), 4);
    note(s.str());
    ++tally_.actions[run.what];
    const int sig = run.status - 128;
    // Only SIGKILL, SIGINT and SIGTERM are accepted; any other signal, e.g. status 139 for signal
    // 11, is a breach.
    if (run.status >= 128 && sig != SIGKILL && sig != SIGINT && sig != SIGTERM)
        breaches_.push_back("a station ended on signal " + std::to_string(sig) + ": " +
                            joined(run.args));
}

testing::Env Campaign::listing_env() const {
    // With PostgreSQL an empty env is returned; its callers move the server clock instead.
    return postgres_ ? testing::Env{} : testing::faketime_env(kPastLeases);
}

testing::RegisterView Campaign::view() {
    // The listing is read with the clock past every lease and then put back, so later runs see the
    // present time.
    if (postgres_) server_->set_clock(kPastLeases);
    testing::RegisterView v =
        testing::view_register(location_, root_ + "/view", kFirst, kLast, listing_env());
    if (postgres_) server_->set_clock("+0");
    return v;
}

// The round's new records, each given the pager that was on its board: where a board's
// records are as many as the pagers it wrote this round, they are those pagers' in order.
void Campaign::attribute(const testing::RegisterView& v) {
    // Ports are used as keys to find boards, so every port must be unique across the stations and
    // the spare.
    std::map<std::string, BoardSlot*> boards;
    for (Station& s : stations_)
        for (auto& b : s.boards) boards[b->port()] = b.get();
    for (auto& b : spare_.boards) boards[b->port()] = b.get();
    std::map<std::string, std::vector<const std::map<std::string, std::string>*>> on_port;
    long top = last_record_;
    for (const auto& r : v.records) {
        // The "0" prefix makes an empty id read as 0 instead of throwing.
        const long id = std::stol("0" + r.at("id"));
        top = std::max(top, id);
        if (id > last_record_) on_port[r.at("port")].push_back(&r);  // oldest first
    }
    last_record_ = top;
    for (const auto& [port, records] : on_port) {
        const auto b = boards.find(port);
        // A port whose count of new records differs from its count of writes is skipped, since the
        // records could not be paired with pagers safely.
        if (b == boards.end() || records.size() != b->second->written.size()) continue;
        for (std::size_t k = 0; k < records.size(); ++k) {
            // Unverified records still take their place in the order: with writes (P3, 1) and (P7,
            // 1), a failed first record and a verified second one give only P7, epoch 1.
            if (records[k]->at("outcome") != "verified") continue;
            const auto [pager, epoch] = b->second->written[k];
            ++tally_.matched;
            attributed_.push_back({std::stol("0" + records[k]->at("id")), pager, epoch,
                                   record_capcodes(*records[k])});
        }
    }
    // Writes are cleared on every board, skipped ports included, so they never carry over into the
    // next round's pairing.
    for (auto& [port, board] : boards) board->written.clear();
}

// The SQLite register must stay a sound database file whatever happened to its writers.
void Campaign::check_sqlite_file() {
    Status error;
    auto db = reg::open_sqlite(location_, error);
    if (!db) {
        breaches_.push_back("the SQLite register cannot be opened: " + error.message());
        return;
    }
    const reg::Result r = db->run("PRAGMA integrity_check");
    std::string said = r.ok() ? "" : r.message;
    for (const reg::Row& row : r.rows)
        if (!row.empty() && row[0] && *row[0] != "ok") said += (said.empty() ? "" : "; ") + *row[0];
    if (!said.empty()) breaches_.push_back("the SQLite register is damaged: " + said);
}

// A person settles one capcode in doubt, truthfully: programmed when a pager holds it.
void Campaign::settle(const testing::RegisterView& v) {
    // Half the rounds settle nothing, and so does a round with nothing in doubt.
    if (v.in_doubt.empty() || chance(0.5)) return;
    auto it = v.in_doubt.begin();
    std::advance(it, pick(static_cast<int>(v.in_doubt.size())));
    const std::uint32_t capcode = *it;
    bool held = false;
    for (const Pager& p : pagers_) {
        PagerCapcodes c;
        // A capcode counts as held only in a pager's individual capcodes, and only for pagers that
        // were written and are not lost.
        if (p.touched && !p.lost && pager_capcodes(p.memfile, c))
            held = held || std::count(c.individual.begin(), c.individual.end(), capcode) > 0;
    }
    const std::vector<std::string> args = {QRV47CTL,
                                           "register",
                                           "settle",
                                           std::to_string(capcode),
                                           held ? "programmed" : "not-programmed",
                                           "--reason",
                                           "the pagers were read",
                                           "--register",
                                           location_};
    const std::string out = root_ + "/settle.out";
    std::remove(out.c_str());
    if (postgres_) server_->set_clock(kPastLeases);
    const int status = testing::wait_exit(spawn_station(args, out, listing_env(), -1));
    if (postgres_) server_->set_clock("+0");
    ++tally_.actions["settle"];
    // Only a successful settlement as programmed is recorded for the invariant check.
    if (status == 0 && held) settled_.insert(capcode);
    note("  " + joined(args) + " -> " + std::to_string(status) + "\n      | " +
         last_lines(testing::slurp(out), 2));
}

bool Campaign::round(int number) {
    // The previous round's history is kept in earlier_, so a violation can show it next to this
    // round's.
    earlier_.swap(history_);
    history_.clear();
    breaches_.clear();
    note("round " + std::to_string(number) + (postgres_ ? " (PostgreSQL)" : " (SQLite)"));
    std::vector<std::unique_ptr<Run>> runs;
    for (Station& st : stations_) {
        auto run = plan(st);
        if (run->what == "badcell") {
            // Cells no pager can have, and capcodes another pager, the shop's group or the
            // list's own first row already holds.
            const std::uint32_t list_first = kListFirst + static_cast<std::uint32_t>(names_) * 1000;
            const std::vector<std::string> cells = {"12x4567",
                                                    "99999999",
                                                    " ",
                                                    "-5",
                                                    "1 500 000",
                                                    "\"=1500001\"",
                                                    "0000003",
                                                    std::to_string(kFirst),
                                                    std::to_string(kGroupFirst),
                                                    std::to_string(list_first)};
            // E.g. round 4 with names_ at 3 gives "bad4_3".
            const std::string name = "bad" + std::to_string(number) + "_" + std::to_string(names_);
            ++tally_.faults["badcell"];
            ++tally_.actions["badcell"];
            // A list the register took anyway is programmed like any other.
            if (make_list_job(name, cells[pick(static_cast<int>(cells.size()))]))
                lists_.push_back(name);
            continue;
        }
        apply_fault(*run);
        // The tally key is the fault's first word: "kill at 312 ms" counts under "kill".
        if (run->fault != "none") ++tally_.faults[run->fault.substr(0, run->fault.find(' '))];
        start(*run);
        runs.push_back(std::move(run));
    }
    drive(runs);
    // Stopped runs are released one at a time, each with its own late spare run.
    for (auto& r : runs)
        if (r->stopped) pass_the_lease(*r);
    for (auto& r : runs) finish(*r);
    const testing::RegisterView v = view();
    attribute(v);
    if (!postgres_) check_sqlite_file();
    std::vector<std::string> broken = check_invariant(pagers_, attributed_, settled_, v);
    // Breaches from the runs are listed before the invariant failures.
    broken.insert(broken.begin(), breaches_.begin(), breaches_.end());
    ++tally_.rounds;
    if (broken.empty()) {
        // Settling happens only after a round that passed, so the next round's check covers it.
        settle(v);
        if (options_.verbose)
            for (const std::string& h : history_) std::cout << h << "\n";
        return true;
    }
    tally_.violations += static_cast<int>(broken.size());
    std::cout << "VIOLATION in round " << number << " (seed " << options_.seed << ")\n";
    for (const std::string& b : broken) std::cout << "  - " << b << "\n";
    std::cout << "history (the round before, then this one):\n";
    for (const std::string& h : earlier_) std::cout << h << "\n";
    for (const std::string& h : history_) std::cout << h << "\n";
    std::cout << "register:\n" << v.listing << "in doubt:\n" << v.in_doubt_listing << std::flush;
    // A violation keeps the folder for inspection even when keep was not asked for.
    options_.keep = true;
    std::cout << "the shop's folder is kept: " << root_ << "\n";
    return false;
}

}  // namespace qrv47::campaign
