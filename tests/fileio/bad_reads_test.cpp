// Every reader of a file the operator names (tables, the simulated memory file, REGEDIT4
// files) refuses what is not a regular file with a message, at once, and reads a link through.

#include <sys/stat.h>
#include <unistd.h>

#include "fileio/regular_file.h"
#include "fileio_fixture.h"
#include "image/default_tables.h"
#include "registry/registry_access.h"
#include "registry/registry_store.h"
#include "sim/memory_file.h"
#include "tablefile/table_file.h"

namespace qrv47::fileio::testing {
namespace {

struct Readers {
    TableRead table;
    Status memory;
    sim::PagerMemory memory_after = sim::PagerMemory::erased();
    std::int32_t regedit = -1;
};

Readers read_with_each(const std::string& path) {
    Readers r;
    r.table = read_table_file(path);
    r.memory_after.bytes()[0] = 0x42;  // must stay unless the load succeeds
    r.memory = sim::load_memory_file(path, r.memory_after);
    RegistryStore store;
    clsRegistryAccess reg(store);
    r.regedit = reg.ImportFromReg(path);
    return r;
}

class BadReads : public FileTest {
protected:
    // A hang on a FIFO or an endless read of /dev/zero ends the test run instead of blocking it.
    void SetUp() override {
        FileTest::SetUp();
        ::alarm(30);
    }
    void TearDown() override {
        ::alarm(0);
        FileTest::TearDown();
    }
};

TEST_F(BadReads, AnythingButARegularFileIsRefusedAtOnce) {
    ASSERT_EQ(::mkdir(path("dir").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("absent", path("dangling").c_str()), 0);
    const struct {
        std::string path;
        TableRead::Outcome table;
    } cases[] = {
        {path("dir"), TableRead::NotRegular},  {"/dev/zero", TableRead::NotRegular},
        {path("fifo"), TableRead::NotRegular}, {path("dangling"), TableRead::Missing},
        {path("absent"), TableRead::Missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Readers r = read_with_each(c.path);
        EXPECT_EQ(r.table.outcome, c.table);
        EXPECT_FALSE(r.table.error.empty());
        ASSERT_FALSE(r.memory);
        EXPECT_NE(r.memory.message().find(c.path), std::string::npos) << r.memory.message();
        EXPECT_EQ(r.memory_after.bytes()[0], 0x42);
        EXPECT_EQ(r.regedit, 0);
    }
}

TEST_F(BadReads, LinksAreReadThroughAndMemoryFilesAreBounded) {
    const PagerImage image = assemble_default_image(default_tables());
    write_bytes(path("t.tbl"), {image.begin(), image.end()});
    ASSERT_EQ(::symlink("t.tbl", path("link.tbl").c_str()), 0);
    EXPECT_EQ(read_table_file(path("link.tbl")).outcome, TableRead::Ok);

    sim::PagerMemory memory;
    write_bytes(path("short.bin"), {1, 2, 3});
    ASSERT_TRUE(sim::load_memory_file(path("short.bin"), memory));
    EXPECT_EQ(memory.read(2), 3);
    EXPECT_EQ(memory.read(3), 0xFF) << "the rest is erased";

    write_bytes(path("long.bin"), std::vector<std::uint8_t>(sim::PagerMemory::kSize + 1, 0));
    const Status s = sim::load_memory_file(path("long.bin"), memory);
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("larger than 2048 bytes"), std::string::npos) << s.message();
}

// The size a file reports only sizes the first buffer: files under /proc say 0 yet hold text,
// and a file may have grown since.
TEST_F(BadReads, TheReportedSizeIsNotTrusted) {
    const FileRead proc = read_regular_file("/proc/self/status", 1 << 16, Bound::Refuse);
    ASSERT_EQ(proc.outcome, FileRead::Ok) << proc.error;
    EXPECT_EQ(std::string(proc.bytes.begin(), proc.bytes.begin() + 5), "Name:");

    write_bytes(path("long"), std::vector<std::uint8_t>(5000, 7));
    const FileRead first = read_regular_file(path("long"), 4096, Bound::FirstBytes);
    EXPECT_EQ(first.bytes.size(), 4096u);
    EXPECT_EQ(read_regular_file(path("long"), 4999, Bound::Refuse).outcome, FileRead::TooLarge);
    EXPECT_EQ(read_regular_file(path("long"), 5000, Bound::Refuse).bytes.size(), 5000u);
}

}  // namespace
}  // namespace qrv47::fileio::testing
