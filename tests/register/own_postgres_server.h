#pragma once
// A PostgreSQL server of a test's own (scripts/postgres-test-server.sh with its own folder and
// port), so that stopping, freezing or restarting it disturbs no other test, with its clock
// under the test's control (libfaketime, when installed): the register measures its leases on
// the server's clock.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "register/database.h"

namespace qrv47::testing {

inline int run_shell(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string shell_output(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

// Needs QRV47_SOURCE_DIR, the source tree (for the script).
class OwnServer {
public:
    bool start(std::string& why) {
        char tmpl[] = "/tmp/qrv47-harness-pg-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ::chmod(dir_.c_str(), 0777);
        env_ = "QRV47_PG_DIR=" + dir_ +
               "/pg QRV47_PG_PORT=" + std::to_string(56000 + ::getpid() % 5000);
        // The server's clock is the register's: libfaketime reads its offset from a file the
        // test rewrites to let every lease run out (see leases_ended()).
        clock_ = dir_ + "/clock";
        set_clock("+0");
        const std::string lib =
            shell_output("find /usr/lib -name libfaketime.so.1 2>/dev/null | head -n 1");
        if (!lib.empty())
            env_ += " LD_PRELOAD=" + lib + " FAKETIME_TIMESTAMP_FILE=" + clock_ +
                    " FAKETIME_NO_CACHE=1";
        const std::string line =
            shell_output(env_ + " bash " QRV47_SOURCE_DIR "/scripts/postgres-test-server.sh start");
        const std::size_t a = line.find('\''), b = line.rfind('\'');
        if (a == std::string::npos || b <= a) {
            why = "the test server did not start: " + line;
            return false;
        }
        url = line.substr(a + 1, b - a - 1);
        return true;
    }
    ~OwnServer() {
        if (dir_.empty()) return;
        signal_all(SIGCONT);
        run_shell(env_ + " bash " QRV47_SOURCE_DIR
                         "/scripts/postgres-test-server.sh stop 2>/dev/null");
        std::filesystem::remove_all(dir_);
    }
    void restart() {
        run_shell(env_ + " bash " QRV47_SOURCE_DIR
                         "/scripts/postgres-test-server.sh restart 2>/dev/null");
    }
    // Stopped as an administrator stops it, its data kept; resume() starts it again.
    void halt() {
        run_shell(env_ +
                  " bash -c 'bin=$(find /usr/lib/postgresql -mindepth 2 -maxdepth 2 -name bin "
                  "-type d | sort -V | tail -n 1); as=; [ $(id -u) = 0 ] && as=\"runuser -u "
                  "postgres --\"; $as $bin/pg_ctl -D " +
                  dir_ + "/pg/data -m fast -w stop' >/dev/null 2>&1");
    }
    void resume() {
        run_shell(env_ + " bash " QRV47_SOURCE_DIR
                         "/scripts/postgres-test-server.sh start >/dev/null 2>&1");
    }
    // The server and every backend: SIGSTOP freezes it as a hung machine would.
    void signal_all(int sig) {
        std::ifstream pidfile(dir_ + "/pg/data/postmaster.pid");
        int master = 0;
        if (!(pidfile >> master) || master <= 0) return;
        std::ifstream children("/proc/" + std::to_string(master) + "/task/" +
                               std::to_string(master) + "/children");
        int child = 0;
        while (children >> child) ::kill(child, sig);
        ::kill(master, sig);
    }
    // Every connection of the stations ends, as pg_terminate_backend ends it.
    void terminate_connections() {
        Status error;
        auto admin = reg::open_postgres(url, error);
        if (admin)
            admin->run(
                "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                "backend_type = 'client backend' AND pid <> pg_backend_pid()");
    }

    void set_clock(const std::string& offset) {
        std::ofstream(clock_, std::ios::trunc) << offset << "\n";
        ::chmod(clock_.c_str(), 0644);
    }

    std::string url;

private:
    std::string dir_, env_, clock_;
};

}  // namespace qrv47::testing
