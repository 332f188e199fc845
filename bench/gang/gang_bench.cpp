// Gang programming: qrv47ctl batch with one --port per board, against simulated boards that
// pace their line at 9600 bit/s on pseudo-terminals (each answering from a thread of its own,
// as a real board answers beside the PC), with an embedded register and a log, as a station
// runs it.  For 1, 2, 4 and 8 boards it prints pagers per hour and the ratio to N times one
// board.  Then, on simulated time (--simulate: no pacing), the peak memory and the threads of
// one process over 100 and over 1,000 pagers on 4 boards, which must not grow with the run.
//
// Usage: gang_bench [pagers per run]   (default 40)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image/capcode.h"
#include "image/default_tables.h"
#include "link/system_clock.h"
#include "sim/pager_memory.h"
#include "sim/usb/usb_board_sim.h"
#include "sim/usb/usb_board_thread.h"

namespace {

using namespace qrv47;

constexpr int kBaud = 9600;

struct Board {
    Board() : memory(sim::PagerMemory::factory(assemble_default_image(default_tables()))) {
        sim::UsbBoardOptions options;
        options.pace_bits_per_second = kBaud;
        options.wait_for_delivery = false;  // the link is in another process
        sim = std::make_unique<sim::UsbBoardSim>(memory, clock, options);
        opened = sim->open();
        if (opened) thread = std::make_unique<sim::UsbBoardThread>(*sim);
    }
    ~Board() { thread.reset(); }
    sim::PagerMemory memory;
    SystemClock clock;
    std::unique_ptr<sim::UsbBoardSim> sim;
    std::unique_ptr<sim::UsbBoardThread> thread;
    Status opened;
};

struct Run {
    int status = -1;
    double seconds = 0;
    long max_rss_kb = 0;
    int threads = 0;  // the most seen while it ran
};

int threads_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("Threads:", 0) == 0) return std::atoi(line.c_str() + 8);
    return 0;
}

Run run(const std::vector<std::string>& args, const std::string& output) {
    Run r;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        r.threads = std::max(r.threads, threads_of(pid));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.max_rss_kb = usage.ru_maxrss;
    return r;
}

double load1() {
    double l[1] = {0};
    return ::getloadavg(l, 1) == 1 ? l[0] : -1;
}

std::vector<std::string> batch_args(const std::string& dir, int pagers) {
    const std::string table = dir + "/gang.tbl";
    PagerImage image = assemble_default_image(default_tables());
    store_capcode(image, 0, 1400000);
    std::ofstream(table, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
    std::filesystem::remove(dir + "/register.sqlite");
    std::filesystem::remove(dir + "/gang.csv");
    // A board's one pager takes all its pagers: it comes back holding the last capcode.
    return {QRV47CTL,
            "batch",
            table,
            "--increase",
            "1",
            "--count",
            std::to_string(pagers),
            "--link",
            "usb",
            "--register",
            dir + "/register.sqlite",
            "--log",
            dir + "/gang.csv",
            "-q",
            "--yes"};
}

}  // namespace

int main(int argc, char** argv) {
    const int pagers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    char tmpl[] = "/tmp/qrv47-gang-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    std::printf("gang batch, %d pagers a run, boards paced at %d bit/s; load %.2f at start\n",
                pagers, kBaud, load1());
    std::printf("%6s %9s %12s %10s %8s %7s\n", "boards", "seconds", "pagers/hour", "x 1 board",
                "threads", "load");
    double one = 0;
    for (int n : {1, 2, 4, 8}) {
        std::vector<std::unique_ptr<Board>> boards;
        std::vector<std::string> args = batch_args(dir, pagers);
        for (int k = 0; k < n; ++k) {
            boards.push_back(std::make_unique<Board>());
            if (!boards.back()->opened) {
                std::fprintf(stderr, "no pty: %s\n", boards.back()->opened.message().c_str());
                return 1;
            }
            args.push_back("--port");
            args.push_back(boards.back()->sim->device_path());
        }
        const Run r = run(args, dir + "/out.txt");
        if (r.status != 0) {
            std::fprintf(stderr, "%d boards: qrv47ctl ended with %d; see %s/out.txt\n", n, r.status,
                         dir.c_str());
            return 1;
        }
        const double per_hour = pagers * 3600.0 / r.seconds;
        if (n == 1) one = per_hour;
        std::printf("%6d %9.1f %12.0f %10.2f %8d %7.2f\n", n, r.seconds, per_hour,
                    per_hour / (n * one), r.threads, load1());
    }
    std::printf("\nsimulated time (--simulate, no pacing), 4 boards:\n");
    std::printf("%7s %9s %12s %8s\n", "pagers", "seconds", "peak RSS kB", "threads");
    for (int count : {100, 1000}) {
        std::vector<std::string> args = batch_args(dir, count);
        args.push_back("--simulate");
        for (int k = 0; k < 4; ++k) {
            args.push_back("--port");
            args.push_back("board" + std::to_string(k + 1));
        }
        const Run r = run(args, dir + "/out.txt");
        if (r.status != 0) {
            std::fprintf(stderr, "simulated run ended with %d; see %s/out.txt\n", r.status,
                         dir.c_str());
            return 1;
        }
        std::printf("%7d %9.1f %12ld %8d\n", count, r.seconds, r.max_rss_kb, r.threads);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
