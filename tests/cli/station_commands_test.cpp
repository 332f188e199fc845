// The Pager commands' safety nets as a technician meets them: rehearsals, backups, questions
// asked before a transfer, ports that cannot be used, -v / -q, and text from outside kept
// from driving the terminal.
#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "cli_process.h"
#include "file_size_limit.h"

namespace qrv47::cli::testing {
namespace {

using StationCommandsTest = SimulatedPagerTest;

// Everything up to the first byte, then a stop that changes nothing anywhere.
TEST_P(StationCommandsTest, DryRunStopsBeforeTheFirstByteOfEachVerb) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode1=4321").status, 0);
    ASSERT_EQ(pager("verify " + file).status, 1);  // creates the memory file: a factory pager
    const auto memory = read_bytes(mem);
    const auto table = read_bytes(file);
    const std::string log = path("run.csv");
    const std::string backups = path("backups");
    std::filesystem::create_directory(backups);

    struct Case {
        std::string args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"write " + file + " -n --backup " + backups,
         "passed its checks; would write " + file +
             " (1024 bytes, capcode 1 0004321, capcode 2 "
             "1234560) and verify it, after saving the pager into " +
             backups + ". Nothing was written."},
        {"batch " + file + " --increase 1 --dry-run --log " + log,
         "would write " + file + " (1024 bytes, capcode 1 0004321"},
        {"read " + path("new.tbl") + " -n",
         "is a QRV47; would read it into " + path("new.tbl") + ". Nothing was read."},
    };
    for (const Case& c : cases) {
        const Outcome r = pager(c.args);
        EXPECT_EQ(r.status, 0) << c.args << "\n" << r.all();
        EXPECT_NE(r.err.find("Dry run: the pager on "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Success"), std::string::npos) << r.err;
    }
    EXPECT_EQ(read_bytes(mem), memory);
    EXPECT_EQ(read_bytes(file), table);
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_FALSE(std::filesystem::exists(path("new.tbl")));
    EXPECT_TRUE(std::filesystem::is_empty(backups));

    // A rehearsal still stops where the real thing would: at a pager that fails its checks.
    write_bytes(mem, std::vector<std::uint8_t>(kMemorySize, 0xFF));
    const Outcome blank = pager("write " + file + " -n");
    EXPECT_EQ(blank.status, 1) << blank.all();
    EXPECT_EQ(blank.err.find("Dry run"), std::string::npos) << blank.err;
}

TEST_P(StationCommandsTest, BackupBeforeTheWriteAndLoggedByName) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode1=777").status, 0);
    const std::string backups = path("backups");
    std::filesystem::create_directory(backups);
    ASSERT_EQ(pager("verify " + file).status, 1);  // a factory pager: capcode 1 1234567
    const auto before = read_bytes(mem);

    const std::string log = path("run.csv");
    const Outcome b =
        pager("batch " + file, "--increase 1 --count 1 --backup " + backups + " --log " + log +
                                   " --register " + path("practice.sqlite"));
    ASSERT_EQ(b.status, 0) << b.all();
    std::vector<std::string> saved;
    for (const auto& e : std::filesystem::directory_iterator(backups))
        saved.push_back(e.path().string());
    ASSERT_EQ(saved.size(), 1u);
    // Named after the capcode written, the one the pager's record carries.
    EXPECT_TRUE(std::regex_match(saved[0], std::regex(".*/\\d{8}T\\d{6}-0000777\\.tbl")))
        << saved[0];
    // The copy is the pager as it was, and restores it.
    const auto copy = read_bytes(saved[0]);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), before.begin()));
    EXPECT_NE(slurp(log).find(",\"" + saved[0] + "\",\"Verify Success!\""), std::string::npos)
        << slurp(log);

    // No folder to save into: refused before the first pager, which is neither written nor
    // recorded as a failed one.
    const auto now = read_bytes(mem);
    const std::string table_before = slurp(file);
    const std::string log_before = slurp(log);
    const std::string practice = " --register " + path("practice.sqlite");
    const std::string register_before = run("register --csv" + practice).out;
    for (const std::string& command :
         std::vector<std::string>{"write", "batch --increase 1 --count 1 --log " + log}) {
        const Outcome w = pager(command + " " + file, "--backup " + path("missing") +
                                                          " --register " + path("practice.sqlite"));
        EXPECT_EQ(w.status, 1) << command << w.all();
        EXPECT_NE(w.err.find("The backup folder " + path("missing") +
                             " does not exist; create it, or name another folder; nothing was "
                             "written."),
                  std::string::npos)
            << command << w.err;
        EXPECT_EQ(w.err.find("Pager 1"), std::string::npos) << command << w.err;
        EXPECT_EQ(read_bytes(mem), now) << command;
    }
    EXPECT_EQ(slurp(file), table_before);
    EXPECT_EQ(slurp(log), log_before);
    EXPECT_EQ(run("register --csv" + practice).out, register_before);
}

// The question about an existing file comes before the transfer, and --yes answers it.
// A simulated run is a rehearsal: it writes no production log and no backup, whether the
// command line or the station's settings name them, and says so once.
TEST_P(StationCommandsTest, ARehearsalWritesNoLogAndNoBackup) {
    const std::string file = new_table("t.tbl");
    const std::string backups = path("backups");
    std::filesystem::create_directory(backups);
    const std::string settings_log = path("settings-run.csv");
    ASSERT_EQ(run("config set log " + settings_log).status, 0);
    ASSERT_EQ(run("config set backup " + backups).status, 0);
    const std::string log = path("run.csv");
    for (const std::string& more : {"--backup " + backups + " --log " + log, std::string()}) {
        const Outcome b = pager("batch " + file, "--increase 1 --count 2 " + more);
        EXPECT_EQ(b.status, 0) << b.all();
        EXPECT_NE(b.err.find("Pager 2:"), std::string::npos) << b.err;
        if (!more.empty())
            EXPECT_NE(b.err.find("A simulated run is a rehearsal: no line goes into the log " +
                                 log + ", no backup into " + backups),
                      std::string::npos)
                << b.err;
    }
    const Outcome w = pager("write " + file);
    EXPECT_EQ(w.status, 0) << w.all();
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_FALSE(std::filesystem::exists(settings_log));
    EXPECT_TRUE(std::filesystem::is_empty(backups));
}

TEST_P(StationCommandsTest, ReadOntoAnExistingFileAsksFirst) {
    const std::string file = new_table("t.tbl");
    const auto table = read_bytes(file);
    Outcome r = pager("read " + file);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Are you sure overwrite this file? [y/N] no"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Read success!"), std::string::npos) << "refused before reading";
    EXPECT_EQ(read_bytes(file), table);

    r = pager("read " + file, "--yes");
    EXPECT_EQ(r.status, 0) << r.all();
    const std::size_t asked = r.err.find("Are you sure overwrite this file?");
    EXPECT_LT(asked, r.err.find("Read success!"));
    EXPECT_EQ(r.err.find("Are you sure overwrite this file?", asked + 1), std::string::npos)
        << "asked once: " << r.err;
}

TEST_P(StationCommandsTest, QuietPrintsOnlyProblemsAndVerboseWhatIsTried) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode1=4321").status, 0);  // not what the pager holds
    Outcome r = pager("verify " + file, "-q");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Verify Error!"), std::string::npos) << r.err;
    r = pager("write " + file, "-q");
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.err, "");
    r = pager("verify " + file, "-v");
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_NE(r.err.find("trying "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("board answered on "), std::string::npos) << r.err;
    EXPECT_EQ(run("verify " + file + " -q -v").status, 2);
}

// A log that cannot take its line (the disk is full) stops the batch with the reason, after
// the pager it could not log; nothing is lost silently.
TEST_P(StationCommandsTest, ABatchStopsWhenItsLogIsFull) {
    const std::string file = new_table("t.tbl");
    const std::string log = path("run.csv");
    // Large enough for the practice register kept beside it (SQLite and its journal).
    constexpr std::size_t kFull = 8 * 1024 * 1024;
    // A log of earlier runs, by its header row (a file without one is refused up front).
    qrv47::testing::fill_log(
        log, "time,pager,capcode1,capcode2,outcome,table,link,port,host,user,backup,message",
        kFull);
    Outcome b;
    {
        const qrv47::testing::FileSizeLimit disk_full(kFull);
        b = pager("batch " + file,
                  "--increase 1 --count 3 --log " + log + " --register " + path("practice.sqlite"));
    }
    EXPECT_EQ(b.status, 1) << b.all();
    EXPECT_NE(b.err.find("cannot write to " + log), std::string::npos) << b.err;
    EXPECT_NE(b.err.find("; the batch stops"), std::string::npos) << b.err;
    EXPECT_EQ(b.err.find("Pager 2:"), std::string::npos) << "stopped after the first: " << b.err;
}

// What cannot hold a log is refused before the first pager: a device, a FIFO (which would
// hang the program at its first line), a folder, a table file.
TEST_P(StationCommandsTest, ALogThatIsNoOrdinaryFileIsRefusedUpFront) {
    const std::string file = new_table("t.tbl");
    const std::string fifo = path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string table = new_table("other.tbl");
    const std::string table_bytes = slurp(table);
    struct Case {
        std::string log, says;
    };
    const std::vector<Case> cases = {{"/dev/full", "is a device"},
                                     {fifo, "is a FIFO"},
                                     {dir, "is a folder"},
                                     {table, "is a table file"}};
    for (const Case& c : cases) {
        const Outcome b = pager("batch " + file, "--increase 1 --count 1 --log " + c.log +
                                                     " --register " + path("practice.sqlite"));
        EXPECT_EQ(b.status, 1) << b.all();
        EXPECT_NE(b.err.find(c.log + " " + c.says), std::string::npos) << b.err;
        EXPECT_EQ(b.err.find("Pager 1:"), std::string::npos) << "nothing programmed: " << b.err;
    }
    EXPECT_EQ(slurp(table), table_bytes) << "the table named as the log is untouched";
}

INSTANTIATE_TEST_SUITE_P(Links, StationCommandsTest, ::testing::Values("lpt", "usb"),
                         [](const auto& info) { return std::string(info.param); });

// A port that cannot be used is named, with the reason and the mend, after the window's own
// message.
TEST_F(CliTest, PortProblemsNameTheDeviceTheReasonAndTheMend) {
    const std::string file = new_table("t.tbl");
    struct Case {
        std::string link;
        std::string device;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"lpt", path("parport9"), path("parport9") + ": no such device \xE2\x80\x94 load the"},
        {"usb", path("ttyUSB9"), path("ttyUSB9") + ": no such device \xE2\x80\x94 plug the"},
        {"lpt", "/dev/null", "/dev/null: not a parallel port device \xE2\x80\x94 name a"},
        {"usb", "/dev/null", "/dev/null: not a serial port \xE2\x80\x94 name the board's"},
    };
    for (const Case& c : cases) {
        const Outcome r = run("write " + file + " --link " + c.link + " --port " + c.device);
        EXPECT_EQ(r.status, 1) << r.all();
        const std::size_t window = r.err.find("The Programmed Board is not responding!\n");
        EXPECT_NE(window, std::string::npos) << r.err;
        const std::size_t detail = r.err.find(c.says);
        EXPECT_NE(detail, std::string::npos) << r.err;
        EXPECT_GT(detail, window) << r.err;
    }
}

TEST_F(CliTest, ControlCharactersFromOutsideAreShownEscaped) {
    const std::string name = path("no-folder/evil\x1b[2Jname.tbl");
    const Outcome r = run("new '" + name + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("evil\\x1B[2Jname.tbl"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace qrv47::cli::testing
