#pragma once
// A scratch folder any user may enter, byte helpers, and running a piece of a test as the
// unprivileged user "nobody" in a forked child (the tests run as root in CI, where no
// permission would ever refuse anything).

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "common/status.h"

namespace qrv47::fileio::testing {

inline constexpr uid_t kNobody = 65534;

inline std::vector<std::uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_bytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

inline struct stat stat_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

// Every name in `dir` (hidden ones included).
inline std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `work` in a child that has given up root for "nobody"; the child's Status comes back
// (its message through a pipe).  Only for a test running as root: see skip_unless_root.
inline Status as_nobody(const std::function<Status()>& work) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return Status::error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(3);
        const Status s = work();
        const std::string& m = s.message();
        if (!m.empty() && ::write(pipe_fds[1], m.data(), m.size()) < 0) ::_exit(4);
        ::_exit(s ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string message;
    char buf[256];
    for (ssize_t n; (n = ::read(pipe_fds[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<std::size_t>(n));
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1)
        return Status::error("child failed to run as nobody: " + std::to_string(status));
    return WEXITSTATUS(status) == 0 ? Status::ok() : Status::error(message);
}

// Whether this process may make files of two users and become "nobody" (root with the
// capabilities to do so).
inline bool can_become_nobody() {
    if (::geteuid() != 0) return false;
    const Status s = as_nobody([] { return Status::ok(); });
    return s.is_ok();
}

#define SKIP_UNLESS_ROOT()                                                                 \
    do {                                                                                   \
        if (!can_become_nobody())                                                          \
            GTEST_SKIP() << "needs root to set up files of two users and drop to nobody; " \
                            "permission cases are not checked as an ordinary user";        \
    } while (0)

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-fileio-XXXXXX";
        dir = ::mkdtemp(tmpl);
        ::chmod(dir.c_str(), 0755);  // "nobody" must reach the files inside
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

}  // namespace qrv47::fileio::testing
