// A batch's own bookkeeping: where its records may go, backups that never replace one
// another, the table's capcode advance and the program's settings file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "fileio/file_lock.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "station/batch_log.h"
#include "station/capcode_advance.h"
#include "station/output_target.h"
#include "station/pager_backup.h"
#include "station/settings_file.h"
#include "tablefile/table_file.h"

namespace qrv47::station {
namespace {

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives every test a fresh temporary folder and removes it afterwards.
class Bookkeeping : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-bookkeeping-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir;
};

// Each case is a candidate path for a production log. A new path, an existing log or a symlink to
// one is accepted. A folder, FIFO, device or table file is refused with a message that starts with
// the path and the reason. The table is recognized by its content, since a copy named .csv is
// refused as well.
TEST_F(Bookkeeping, OnlyAnOrdinaryFileThatIsNoTableMayHoldRecords) {
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string table = dir + "/site.tbl";
    ASSERT_TRUE(write_table_file(table, assemble_default_image(default_tables())));
    const std::string renamed_table = dir + "/looks-like.csv";
    std::filesystem::copy_file(table, renamed_table);
    // A long log whose bytes 993-997 happen to read "QRV47" is still the program's own log.
    const std::string log = dir + "/run.csv";
    std::string text = batch_log_header() + "\n";
    // Pads the log with 'x' so that "QRV47" starts at byte 993. The amount of padding is 993 minus
    // the length of the header line and its newline.
    text += std::string(993 - text.size(), 'x') + "QRV47,rest\n";
    std::ofstream(log) << text;
    const std::string link = dir + "/link.csv";
    ASSERT_EQ(::symlink(log.c_str(), link.c_str()), 0);

    struct Case {
        std::string path;
        std::string refusal;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {dir + "/new.csv", ""},
        {log, ""},
        {link, ""},
        {dir, dir + " is a folder, not a log file"},
        {fifo, fifo + " is a FIFO, not a log file"},
        {"/dev/full", "/dev/full is a device, not a log file"},
        {"/dev/null", "/dev/null is a device, not a log file"},
        {table, table + " is a table file, not a log file"},
        {renamed_table, renamed_table + " is a table file, not a log file"},
    };
    for (const Case& c : cases) {
        const Status s = check_output(c.path, OutputKind::ProductionLog);
        if (c.refusal.empty()) {
            EXPECT_TRUE(s) << c.path << ": " << s.message();
        } else {
            ASSERT_FALSE(s) << c.path;
            // rfind with position 0 returns 0 only when the message starts with the expected
            // refusal.
            EXPECT_EQ(s.message().rfind(c.refusal, 0), 0u) << s.message();
        }
        // The production log refuses the same, before writing anything (a FIFO without a
        // reader would block the open for good).
        ProductionLog production;
        // ProductionLog::open accepts and refuses exactly the same paths as check_output.
        EXPECT_EQ(static_cast<bool>(production.open(c.path, {})), c.refusal.empty()) << c.path;
    }
    // Neither the checks nor the opens changed either table.
    EXPECT_EQ(slurp(table), slurp(renamed_table)) << "the tables stay as they were";
}

// Stations sharing a backup folder back up pagers with the same capcode 1 in the same second.
TEST_F(Bookkeeping, BackupsMadeAtOnceNeverReplaceOneAnother) {
    // Twenty threads save backups at once, all with capcode 1 set to 42. Every save must succeed
    // into a distinct file that holds that thread's own bytes.
    constexpr int kBackups = 20;
    PagerImage pager{};
    store_capcode(pager, 0, 42);
    std::vector<std::string> names(kBackups);
    std::vector<Status> results(kBackups);
    std::vector<std::thread> stations;
    for (int i = 0; i < kBackups; ++i) {
        stations.emplace_back([&, i] {
            PagerImage own = pager;
            // Gives each thread's copy a different byte at 0x100, from 'A' up to 'T'.
            own[0x100] = static_cast<std::uint8_t>('A' + i);  // tells the copies apart
            // Each thread writes only its own slot of results and names, so these vectors need no
            // lock.
            results[i] = save_pager_backup(dir, own, own, names[i]);
        });
    }
    for (std::thread& t : stations) t.join();
    std::set<std::string> distinct;
    std::set<char> contents;
    for (int i = 0; i < kBackups; ++i) {
        ASSERT_TRUE(results[i]) << results[i].message();
        distinct.insert(names[i]);
        const std::string bytes = slurp(names[i]);
        // Every backup is exactly one 1024-byte image.
        ASSERT_EQ(bytes.size(), 1024u) << names[i];
        contents.insert(bytes[0x100]);
    }
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(kBackups));
    EXPECT_EQ(contents.size(), static_cast<std::size_t>(kBackups)) << "every copy kept";
    std::size_t files = 0;
    // The folder holds exactly twenty regular files, one per backup.
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, static_cast<std::size_t>(kBackups));
}

// The name is built from the folder, the given time as YYYYMMDDTHHMMSS in local time, capcode 1
// padded to seven digits, and ".tbl". A nonzero suffix is added with a dash before ".tbl". TZ is
// set to UTC so that time 0 reads 19700101T000000.
TEST_F(Bookkeeping, BackupNamesCarryASuffixOnlyWhenTaken) {
    PagerImage pager{};
    store_capcode(pager, 0, 42);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_EQ(backup_file_name(dir, 0, pager), dir + "/19700101T000000-0000042.tbl");
    EXPECT_EQ(backup_file_name(dir, 0, pager, 3), dir + "/19700101T000000-0000042-3.tbl");
}

// keep_capcode_advance merges only capcodes 1 and 2 into the table as it is on disk. The edit
// another program saved at 0x120 and the bytes past the image survive. The batch's capcode 3 and
// its unsaved edit at 0x130 are not written, and capcode 1 keeps the enabled flag it had on disk.
TEST_F(Bookkeeping, TheAdvanceChangesOnlyCapcodes1And2OfTheTable) {
    const std::string table = dir + "/site.tbl";
    PagerImage on_disk = assemble_default_image(default_tables());
    on_disk[0x120] = 'Z';  // an edit another program saved meanwhile
    ASSERT_TRUE(write_table_file(table, on_disk));
    std::ofstream(table, std::ios::app) << "tail";  // bytes past the image stay too

    PagerImage batch = assemble_default_image(default_tables());
    store_capcode(batch, 0, 1000);
    store_capcode(batch, 1, 2000);
    store_capcode(batch, 2, 3000);  // not the batch's to keep
    batch[0x130] = 'Q';             // an unsaved edit in the window
    ASSERT_TRUE(keep_capcode_advance(table, batch));

    PagerImage expected = on_disk;
    store_capcode(expected, 0, 1000);
    store_capcode(expected, 1, 2000);
    EXPECT_EQ(read_table_file(table).image, expected);
    // The image fills the first 1024 bytes, and the appended "tail" still follows it.
    EXPECT_EQ(slurp(table).substr(1024), "tail");
    EXPECT_EQ(capcode_enabled(read_table_file(table).image, 0), capcode_enabled(on_disk, 0));

    // A table that is not there yet is created from the whole image.
    const std::string fresh = dir + "/fresh.tbl";
    // A table that does not exist yet is written whole from the batch image.
    ASSERT_TRUE(keep_capcode_advance(fresh, batch));
    EXPECT_EQ(read_table_file(fresh).image, batch);

    // A table another program holds is not overwritten behind its back.
    fileio::FileLock other;
    ASSERT_EQ(other.acquire(table), fileio::FileLock::Result::Locked);
    // The locked advance is tried in a forked child, a separate process from the one holding the
    // lock. The child exits 0 only if the attempt failed with the in-use message.
    if (::fork() == 0) {
        store_capcode(batch, 0, 1001);
        const Status s = keep_capcode_advance(table, batch);
        _exit(!s && s.message().find("is in use by another program") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ::wait(&status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // Capcode 1 on disk is still 1000 from the earlier advance, not the child's 1001.
    EXPECT_EQ(read_capcode_value(read_table_file(table).image, 0), 1000u);
}

// load_settings keeps names it does not know, skips comments and lines without '=', and drops the
// trailing \r. save_setting keeps the other entries, and a value may contain '=', split at the
// first one. Three entries result, and a missing file or a folder gives an empty map.
TEST_F(Bookkeeping, SettingsKeepEveryNameAndSurviveBadFiles) {
    const std::string path = settings_file_path(dir);
    EXPECT_EQ(path, dir + "/settings");
    EXPECT_TRUE(load_settings(path).empty());
    std::ofstream(path) << "# comment\nfuture.option=42\r\nno equals sign\n";
    ASSERT_TRUE(save_setting(path, kSettingConfirmEachGoodPager, "no"));
    ASSERT_TRUE(save_setting(path, "other", "a=b"));
    const auto settings = load_settings(path);
    EXPECT_EQ(settings.at(kSettingConfirmEachGoodPager), "no");
    EXPECT_EQ(settings.at("future.option"), "42");
    EXPECT_EQ(settings.at("other"), "a=b");
    EXPECT_EQ(settings.size(), 3u);

    EXPECT_TRUE(load_settings(dir).empty()) << "a folder gives the defaults";
}

}  // namespace
}  // namespace qrv47::station
