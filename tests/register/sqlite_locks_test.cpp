// A register file's locks belong to the process: each connection's are kept while another
// connection of the same process opens the file (a gang's boards each open the register).
// Were they dropped, another station would take the file as unused, checkpoint it and remove
// its write-ahead log under the connections still writing it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "register/database.h"

namespace qrv47::reg {
namespace {

// Whether another process holds any lock on the file: F_GETLK from a child (a process never
// sees its own locks that way).
bool locked_for_another_process(const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDWR);
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = 0;
        probe.l_len = 0;  // the whole file, SQLite's lock bytes included
        const bool held = fd >= 0 && ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
        ::_exit(held ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(SqliteRegisterFile, OpeningItAgainKeepsTheProcesssLocks) {
    char tmpl[] = "/tmp/qrv47-locks-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const std::string path = dir + "/register.sqlite";
    Status error;
    auto first = open_sqlite(path, error);
    ASSERT_TRUE(first) << error.message();
    ASSERT_TRUE(first->run("CREATE TABLE t(x)").ok());
    ASSERT_TRUE(first->run("INSERT INTO t VALUES(1)").ok());
    ASSERT_TRUE(locked_for_another_process(path));  // a connection in use holds its file

    // The second board's connection, and a third: the first one's lock stays.
    std::vector<std::unique_ptr<Database>> more;
    for (int i = 0; i < 2; ++i) {
        more.push_back(open_sqlite(path, error));
        ASSERT_TRUE(more.back()) << error.message();
        EXPECT_TRUE(locked_for_another_process(path)) << "after opening connection " << i + 2;
    }
    more.clear();
    EXPECT_TRUE(locked_for_another_process(path)) << "after the others closed";
    first.reset();
    EXPECT_FALSE(locked_for_another_process(path));
    // A fresh file is still the user's alone.
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::remove_all(dir);
}

// A register in memory only (a rehearsal before any register exists) leaves no file named
// after it in the folder the program runs in.
TEST(SqliteRegisterFile, AnInMemoryRegisterMakesNoFile) {
    char tmpl[] = "/tmp/qrv47-memreg-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    Status error;
    std::unique_ptr<Database> db = open_sqlite(":memory:", error);
    ASSERT_TRUE(db) << error.message();
    EXPECT_TRUE(db->run("CREATE TABLE t (x INTEGER)", {}).ok());
    db.reset();
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::is_empty(dir));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qrv47::reg
