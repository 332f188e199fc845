// Two programs editing one table: qrv47ctl set holds the table from load to save, so two of
// them at once either both keep their edit or the second says the file is in use.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "fileio/file_lock.h"
#include "fileio_fixture.h"

namespace qrv47::fileio::testing {
namespace {

// Fixture that runs the real command-line binary in child processes, so that two of them can
// contend for one table file.
class TableLock : public FileTest {
protected:
    // Starts qrv47ctl with `args`; its standard error goes to `err`.
    pid_t start(const std::vector<std::string>& args, const std::string& err) {
        // In the child, stderr goes to the given file and stdin and stdout go to /dev/null, so
        // only the error text is kept and nothing waits on a terminal.
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(fd, 2);
            ::dup2(null, 1);
            ::dup2(null, 0);
            // argv[0] is the binary path, and the list ends with nullptr as execv requires; the
            // strings stay valid because the child execs before `args` goes away.
            std::vector<char*> argv{const_cast<char*>(QRV47CTL)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(QRV47CTL, argv.data());
            ::_exit(127);
        }
        return pid;
    }
    static int finish(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal reports -1, so it can never pass for an exit status of 0 or
        // 1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Every call through run shares the one "err" file, which is truncated each time, so it holds
    // only the last run's errors.
    int run(const std::vector<std::string>& args) { return finish(start(args, path("err"))); }
    std::string get(const std::string& file, const std::string& name) {
        const std::string cmd = std::string(QRV47CTL) + " get " + file + " " + name;
        // Runs through the shell and reads at most 255 bytes; trailing newlines are then stripped
        // so that "0001234\n" compares equal to "0001234".
        FILE* p = ::popen(cmd.c_str(), "r");
        char buf[256] = {};
        const std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
        ::pclose(p);
        std::string out(buf, n);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    // Reads a file as text so that an error message can be searched in it.
    std::string slurp(const std::string& file) {
        const auto bytes = read_bytes(file);
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(TableLock, TwoSetsAtOnceKeepBothEditsOrTheSecondSaysInUse) {
    const std::string file = path("t.tbl");
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from a freshly made table, so an edit left over from an earlier round
        // cannot satisfy a check.
        ASSERT_EQ(run({"new", "--yes", file}), 0);
        // Both children are started before either is waited on, so they overlap; eight rounds give
        // different interleavings a chance.
        const pid_t a = start({"set", file, "capcode1=1234"}, path("a.err"));
        const pid_t b = start({"set", file, "capcode2=5678"}, path("b.err"));
        const int status_a = finish(a), status_b = finish(b);
        for (const auto& [status, err, name, value] :
             {std::tuple{status_a, path("a.err"), "capcode1", "0001234"},
              std::tuple{status_b, path("b.err"), "capcode2", "0005678"}}) {
            // Exit 0 means the edit must read back, zero-padded to seven digits. Any other status
            // must come with the in-use message, otherwise the status and the whole error text are
            // shown.
            if (status == 0) {
                EXPECT_EQ(get(file, name), value) << "an edit reported as saved was lost";
            } else {
                EXPECT_NE(slurp(err).find("is in use by another program"), std::string::npos)
                    << status << ": " << slurp(err);
            }
        }
    }
    // Afterwards the directory must hold just the table and the three error files, so neither
    // program may leave another file behind.
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.err", "b.err", "err", "t.tbl"}));
}

TEST_F(TableLock, AHeldTableIsInUseAfterABriefWait) {
    const std::string file = path("t.tbl");
    ASSERT_EQ(run({"new", file}), 0);
    const auto before = read_bytes(file);
    FileLock held;
    // The lock is held by this test process, so the child finds the table taken for its whole run.
    ASSERT_EQ(held.acquire(file), FileLock::Result::Locked);

    const auto start_time = std::chrono::steady_clock::now();
    EXPECT_EQ(run({"set", file, "capcode1=1234"}), 1);
    // The refusal comes only after the child has waited at least FileLock::kWait for the lock.
    EXPECT_GE(std::chrono::steady_clock::now() - start_time, FileLock::kWait);
    EXPECT_NE(slurp(path("err")).find("The [" + file + "] is in use by another program!"),
              std::string::npos)
        << slurp(path("err"));
    // The refused set must leave the table byte-for-byte as it was.
    EXPECT_EQ(read_bytes(file), before);

    // Once the lock is released, the same command must succeed and its value must read back.
    held.release();
    EXPECT_EQ(run({"set", file, "capcode1=1234"}), 0) << slurp(path("err"));
    EXPECT_EQ(get(file, "capcode1"), "0001234");
}

}  // namespace
}  // namespace qrv47::fileio::testing
