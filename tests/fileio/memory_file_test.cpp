// The simulated pager's memory file is saved as tables are: a link is followed, and two
// simulations saving the same file at once never collide.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fileio_fixture.h"
#include "sim/memory_file.h"

namespace qrv47::fileio::testing {
namespace {

class MemoryFile : public FileTest {};

TEST_F(MemoryFile, SaveFollowsALink) {
    // The link is made before its target exists, so the first save goes through a dangling link.
    ASSERT_EQ(::symlink("pager.bin", path("link.bin").c_str()), 0);
    sim::PagerMemory memory = sim::PagerMemory::erased();
    // A link to nothing creates nothing where it points.
    EXPECT_FALSE(sim::save_memory_file(path("link.bin"), memory));
    EXPECT_FALSE(std::filesystem::exists(path("pager.bin")));
    // Saving under the real name creates the target that the link then reaches.
    ASSERT_TRUE(sim::save_memory_file(path("pager.bin"), memory));
    for (const std::uint8_t value : {0x55, 0x66}) {
        memory.write(5, value);
        ASSERT_TRUE(sim::save_memory_file(path("link.bin"), memory));
        struct stat l {};
        ASSERT_EQ(::lstat(path("link.bin").c_str(), &l), 0);
        // After each save through the link, the link must still be a link rather than replaced by
        // a regular file, and the target must hold the whole 2048 bytes.
        EXPECT_TRUE(S_ISLNK(l.st_mode));
        const auto bytes = read_bytes(path("pager.bin"));
        ASSERT_EQ(bytes.size(), 2048u);
        EXPECT_EQ(bytes[5], value);
    }
}

TEST_F(MemoryFile, TwoWritersAtOnceBothSucceedAndLeaveOneWholeFile) {
    const std::string file = path("pager.bin");
    // Each forked child saves its own fill 50 times and exits with 1 on the first failed save.
    auto writer = [&](std::uint8_t fill) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            sim::PagerMemory memory;
            memory.bytes().fill(fill);
            for (int i = 0; i < 50; ++i)
                if (!sim::save_memory_file(file, memory)) ::_exit(1);
            ::_exit(0);
        }
        return pid;
    };
    const pid_t a = writer(0xA1), b = writer(0xB2);
    for (pid_t pid : {a, b}) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const auto bytes = read_bytes(file);
    ASSERT_EQ(bytes.size(), 2048u);
    // Every byte equal to the first shows that the file holds one writer's whole image, never a
    // mix of the two.
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [&](auto v) { return v == bytes[0]; }));
    // Only pager.bin remains, so neither writer left a temporary behind.
    EXPECT_EQ(entries(dir), std::vector<std::string>{"pager.bin"});
}

}  // namespace
}  // namespace qrv47::fileio::testing
