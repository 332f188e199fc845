// The files that hold customers' data or the station's set-up are for their user alone,
// whatever the umask and whatever mode an earlier version left the program folder in; and a
// folder anyone may write into is refused for them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "fileio/private_file.h"
#include "register/register.h"
#include "station/batch_log.h"
#include "station/pager_backup.h"
#include "station/program_folder.h"
#include "station/settings_file.h"

namespace qrv47::station {
namespace {

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-private-XXXXXX";
        dir = ::mkdtemp(tmpl);
        old_mask = ::umask(022);
    }
    void TearDown() override {
        ::umask(old_mask);
        std::filesystem::remove_all(dir);
    }
    std::string dir;
    mode_t old_mask = 0;
};

PagerImage a_pager() {
    PagerImage pager{};
    pager[993] = 'Q', pager[994] = 'R', pager[995] = 'V', pager[996] = '4', pager[997] = '7';
    return pager;
}

TEST_F(PrivateFiles, EachFileIsCreatedForTheUserAlone) {
    // The program folder an earlier version made 0755, with a settings file of 0644 in it.
    const std::string folder = dir + "/data/qrv47";
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    std::string found;
    {
        const char* old = std::getenv("XDG_DATA_HOME");
        const std::string kept = old ? old : "";
        ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        ASSERT_TRUE(ensure_program_folder(found));
        old ? ::setenv("XDG_DATA_HOME", kept.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(found, folder);
    EXPECT_EQ(mode_of(folder), 0700u);

    const std::string settings = settings_file_path(folder);
    ASSERT_TRUE(save_setting(settings, "station", "bench-4"));
    EXPECT_EQ(mode_of(settings), 0600u);
    // A later save replaces it: still private, even one an older version left readable.
    ASSERT_EQ(::chmod(settings.c_str(), 0644), 0);
    ASSERT_TRUE(save_setting(settings, "link", "usb"));
    EXPECT_EQ(mode_of(settings), 0600u);

    Status error;
    const std::string register_file = folder + "/register.sqlite";
    auto reg = reg::Register::open(register_file, error);
    ASSERT_TRUE(reg) << error.message();
    EXPECT_EQ(mode_of(register_file), 0600u);
    // SQLite's journal beside it takes the register's mode.
    if (std::filesystem::exists(register_file + "-wal")) {
        EXPECT_EQ(mode_of(register_file + "-wal"), 0600u);
    }

    // A log and backups in folders the user named keep those folders' modes.
    const std::string named = dir + "/shop";
    std::filesystem::create_directories(named);
    ASSERT_EQ(::chmod(named.c_str(), 0755), 0);
    ProductionLog log;
    ASSERT_TRUE(log.open(named + "/production.csv", {}));
    EXPECT_EQ(mode_of(named + "/production.csv"), 0600u);
    std::string saved;
    ASSERT_TRUE(save_pager_backup(named, a_pager(), a_pager(), saved));
    EXPECT_EQ(mode_of(saved), 0600u);
    EXPECT_EQ(mode_of(named), 0755u);
}

TEST_F(PrivateFiles, AFolderEveryoneMayWriteIsRefused) {
    const std::string open = dir + "/open";
    std::filesystem::create_directories(open);
    for (mode_t mode : {0777u, 01777u}) {
        ASSERT_EQ(::chmod(open.c_str(), mode), 0);
        ProductionLog log;
        const Status logged = log.open(open + "/production.csv", {});
        EXPECT_FALSE(logged) << std::oct << mode;
        EXPECT_NE(logged.message().find("can be written by every user"), std::string::npos)
            << logged.message();
        std::string saved;
        EXPECT_FALSE(save_pager_backup(open, a_pager(), a_pager(), saved)) << std::oct << mode;
        Status error;
        EXPECT_FALSE(reg::Register::open(open + "/register.sqlite", error)) << std::oct << mode;
        EXPECT_TRUE(std::filesystem::is_empty(open)) << "nothing was created there";
    }
}

}  // namespace
}  // namespace qrv47::station
