// A save killed half-way through a large tail: the table stays as it was and no temporary
// stays beside it (removed on SIGTERM; never named with an unnamed temporary; removed by the
// next save after SIGKILL).

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <iostream>

#include "fileio/fd.h"
#include "fileio/safe_save.h"
#include "fileio_fixture.h"

namespace qrv47::fileio::testing {
namespace {

// Data, not holes (holes are copied in no time), and less than a save copies rather than
// writing in place: the copy and its flush to disk take long enough to be interrupted.
constexpr std::size_t kTail = 48u << 20;

bool has_temp_in(const std::string& dir) {
    for (const std::string& name : entries(dir))
        if (name.find(".qrv47-") != std::string::npos) return true;
    return false;
}

// Whether `pid` holds an unnamed file open in `dir` (how an O_TMPFILE descriptor reads back).
bool holds_unnamed_file(pid_t pid, const std::string& dir) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (!d) return false;
    bool found = false;
    while (const dirent* e = ::readdir(d)) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        const std::string t(target, static_cast<std::size_t>(n));
        if (t.rfind(dir + "/#", 0) == 0) found = true;
    }
    ::closedir(d);
    return found;
}

struct KillCase {
    const char* name;
    bool unnamed_temp;
    int signal;
    bool temp_may_stay;  // until the next save
};

class InterruptedSave : public FileTest {};

TEST_F(InterruptedSave, KilledDuringALargeTailLeavesNothing) {
    const std::vector<KillCase> cases = {
        {"SIGTERM, named temporary", false, SIGTERM, false},
        {"SIGINT, named temporary", false, SIGINT, false},
        {"SIGKILL, named temporary", false, SIGKILL, true},
        {"SIGTERM, unnamed temporary", true, SIGTERM, false},
        {"SIGKILL, unnamed temporary", true, SIGKILL, false},
    };
    const std::vector<std::uint8_t> image(1024, 0x5A);
    const std::string file = path("big.tbl");
    // As in a program run from a terminal, whatever the test runner ignores (a shell starting
    // it in the background ignores SIGINT).
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            ::signal(sig, SIG_DFL);
    }
    const bool unnamed_supported = [&] {
        Fd probe(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
        return probe.valid();
    }();
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unnamed_temp && !unnamed_supported) {
            std::cout << "skipped \"" << c.name << "\": " << dir << " has no unnamed files\n";
            continue;
        }
        std::vector<std::uint8_t> table(1024 + kTail, 0x11);
        write_bytes(file, table);
        table.clear();
        const struct stat before = stat_of(file);

        const pid_t child = ::fork();
        if (child == 0) {
            const Status s =
                save_file(file, image.data(), image.size(), {Tail::Keep, c.unnamed_temp});
            ::_exit(s ? 0 : 1);
        }
        // Killed only once the temporary is being written.
        while (!(c.unnamed_temp ? holds_unnamed_file(child, dir) : has_temp_in(dir))) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the save ended too early";
        }
        ::kill(child, c.signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;

        EXPECT_EQ(stat_of(file).st_ino, before.st_ino) << "the table was not replaced";
        EXPECT_EQ(stat_of(file).st_size, before.st_size);
        if (!c.temp_may_stay) {
            EXPECT_FALSE(has_temp_in(dir));
        }

        // The next save (another process now) cleans up what a killed one left.
        ASSERT_TRUE(
            save_file(path("other.tbl"), image.data(), image.size(), {Tail::Keep, c.unnamed_temp}));
        if (c.temp_may_stay) {
            EXPECT_TRUE(has_temp_in(dir)) << "only temporaries of the file saved go";
        }
        ASSERT_TRUE(save_file(file, image.data(), 16, {Tail::Keep, c.unnamed_temp}));
        EXPECT_FALSE(has_temp_in(dir));
    }
}

}  // namespace
}  // namespace qrv47::fileio::testing
