#pragma once
// qrv47ctl as a station runs it, and the programmer board its link reaches: a simulated
// board answering on a pseudo-terminal from a thread of its own.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "image/default_tables.h"
#include "link/system_clock.h"
#include "sim/pager_memory.h"
#include "sim/usb/usb_board_sim.h"
#include "sim/usb/usb_board_thread.h"

namespace qrv47::testing {

// A programmer board with its pager, answering on a pty from a thread of its own.  The thread
// runs above the load (see BoardPriority), so that a busy machine does not make the board miss
// the link's time-outs as no real board would.
// `cooked_tty` leaves its tty cooked, as a USB adapter comes up; `on_memory_written` is the
// board's, set before its thread starts.
struct Board {
    explicit Board(int answer_delay_ms = 0, bool cooked_tty = false,
                   std::function<void(int, int, int)> on_memory_written = {})
        : memory(sim::PagerMemory::factory(assemble_default_image(default_tables()))) {
        sim::UsbBoardOptions options;
        options.wait_for_delivery = false;  // the link is in another process
        options.answer_delay_ms = answer_delay_ms;
        options.cooked_tty = cooked_tty;
        sim = std::make_unique<sim::UsbBoardSim>(memory, clock, options);
        sim->on_memory_written = std::move(on_memory_written);
        opened = sim->open();
        if (opened)
            thread = std::make_unique<sim::UsbBoardThread>(*sim, sim::BoardPriority::AboveLoad);
    }
    ~Board() { thread.reset(); }

    sim::PagerMemory memory;
    SystemClock clock;
    std::unique_ptr<sim::UsbBoardSim> sim;
    std::unique_ptr<sim::UsbBoardThread> thread;
    Status opened;
};

// Starts `args` (args[0] the program) with standard input from /dev/null and both outputs
// appended to `output`; the child's pid.  The station runs above the load as its board does:
// on a starved processor the kernel hands the board's answer to the link late, and the link
// then rightly reports a time-out that no test of the register means to provoke.
inline pid_t spawn(const std::vector<std::string>& args, const std::string& output) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    (void)sim::raise_above_load();
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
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

// The exit status, or 128 + the signal that ended it.
inline int wait_exit(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

inline std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qrv47::testing
