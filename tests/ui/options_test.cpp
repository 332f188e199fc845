// The window's command line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ui/app_options.h"

namespace qrv47::ui {
namespace {

// The `--simulate=pager.bin` form turns simulation on and names the memory file in one word. The
// one word that is not an option becomes the table file to open.
TEST(AppOptions, LinkOptionsAreTheSharedOnesAndAFileIsOpened) {
    const ParsedOptions p = parse_app_options(
        {"--link", "usb", "--simulate=pager.bin", "--log", "run.csv", "site.tbl"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(p.options.link.link, LinkType::Usb);
    EXPECT_TRUE(p.options.link.simulate);
    EXPECT_EQ(p.options.link.memfile, "pager.bin");
    EXPECT_EQ(p.options.link.log, "run.csv");
    EXPECT_EQ(p.options.file, "site.tbl");
}

TEST(AppOptions, Refusals) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // Each case pairs the words with the exact error text that parse_app_options returns for them.
    for (const Case& c :
         {Case{{"--bogus"}, "unknown option --bogus"},
          Case{{"a.tbl", "b.tbl"}, "only one table file can be opened"},
          Case{{"--link", "serial"}, "--link needs lpt or usb, not serial"},
          Case{{"--simulate", "--port", "/dev/parport0"}, "--simulate and --port together"}}) {
        EXPECT_EQ(parse_app_options(c.words).error, c.error);
    }
    // After `--`, a word that begins with dashes is taken as the file name, not as an option.
    EXPECT_EQ(parse_app_options({"--", "--odd-name.tbl"}).options.file, "--odd-name.tbl");
    EXPECT_TRUE(parse_app_options({"--help"}).options.help);
}

// A simulated run records only into a register named on its command line (practice), and
// never changes the table file, practice included.
TEST(AppOptions, ASimulatedRunRecordsOnlyIntoARegisterItNames) {
    struct Case {
        std::vector<std::string> words;
        bool rehearsal;
        bool register_read_only;
    };
    // The cases are: `--simulate` alone is a rehearsal with a read-only register; adding
    // `--register` keeps the rehearsal but makes that register writable; `--register` without
    // simulation is no rehearsal; and no words at all gives neither flag.
    for (const Case& c :
         {Case{{"--simulate"}, true, true},
          Case{{"--simulate", "--register", "/srv/practice.sqlite"}, true, false},
          Case{{"--register", "/srv/practice.sqlite"}, false, false}, Case{{}, false, false}}) {
        const ParsedOptions p = parse_app_options(c.words);
        ASSERT_EQ(p.error, "");
        EXPECT_EQ(p.options.rehearsal(), c.rehearsal) << ::testing::PrintToString(c.words);
        EXPECT_EQ(p.options.register_read_only(), c.register_read_only)
            << ::testing::PrintToString(c.words);
    }
    // A register from the settings file is the station's, not a practice one.
    char tmpl[] = "/tmp/qrv47-options-XXXXXX";
    // mkdtemp creates a fresh folder, and apply_station_settings reads `<folder>/settings` from
    // it.
    const std::string folder = mkdtemp(tmpl);
    std::ofstream(folder + "/settings") << "register=/srv/shop.sqlite\n";
    ParsedOptions p = parse_app_options({"--simulate"});
    std::vector<std::string> warnings;
    // The register comes only from the settings file here, so the simulated run still leaves it
    // read-only.
    ASSERT_TRUE(apply_station_settings(p.options, folder, warnings));
    EXPECT_TRUE(p.options.register_read_only());
    std::filesystem::remove_all(folder);
}

// A rehearsal writes no production log and no backups: neither the settings' nor its command
// line's.  Practice keeps those its command line names, never the settings'.
TEST(AppOptions, ARehearsalTakesNoLogAndNoBackups) {
    char tmpl[] = "/tmp/qrv47-options-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    const std::string log = folder + "/shop.csv";
    // The settings name both a log and a backup folder, so each case shows whether the settings'
    // values reach the options.
    std::ofstream(folder + "/settings") << "log=" << log << "\nbackup=" << folder << "\n";
    struct Case {
        std::vector<std::string> words;
        std::string log, backup;
        bool said;
    };
    // `--simulate` alone takes nothing and warns nothing. A rehearsal that names its own log and
    // backup has both dropped, with one warning. A practice run with `--register` keeps the log
    // from its command line, but never the settings' log or backup. With no words, both come from
    // the settings.
    for (const Case& c :
         {Case{{"--simulate"}, "", "", false},
          Case{{"--simulate", "--log", "/tmp/a.csv", "--backup", "/tmp"}, "", "", true},
          Case{{"--simulate", "--register", "/tmp/p.sqlite"}, "", "", false},
          Case{{"--simulate", "--register", "/tmp/p.sqlite", "--log", "/tmp/a.csv"},
               "/tmp/a.csv",
               "",
               false},
          Case{{}, log, folder, false}}) {
        ParsedOptions p = parse_app_options(c.words);
        ASSERT_EQ(p.error, "");
        std::vector<std::string> warnings;
        ASSERT_TRUE(apply_station_settings(p.options, folder, warnings));
        const std::string words = ::testing::PrintToString(c.words);
        EXPECT_EQ(p.options.link.log, c.log) << words;
        EXPECT_EQ(p.options.link.backup_dir, c.backup) << words;
        // Exactly one warning is expected when a rehearsal's own log or backup is dropped, and
        // none otherwise.
        EXPECT_EQ(warnings.size(), c.said ? 1u : 0u) << words << ::testing::PrintToString(warnings);
    }
    std::filesystem::remove_all(folder);
}

// The window takes the station's settings as qrv47ctl does: its command line first.
TEST(AppOptions, TheSettingsFileFillsWhatTheCommandLineLeavesOut) {
    char tmpl[] = "/tmp/qrv47-options-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    std::ofstream(folder + "/settings") << "link=usb\nport=/dev/ttyUSB0\nlog=/srv/bench.csv\n";
    // `--port` given on the command line wins over the settings' port. The link and the log, which
    // the command line leaves out, come from the settings.
    ParsedOptions p = parse_app_options({"--port", "/dev/ttyUSB9"});
    ASSERT_EQ(p.error, "");
    std::vector<std::string> warnings;
    ASSERT_TRUE(apply_station_settings(p.options, folder, warnings));
    EXPECT_EQ(p.options.link.link, LinkType::Usb);
    EXPECT_EQ(p.options.link.port, "/dev/ttyUSB9");
    EXPECT_EQ(p.options.link.log, "/srv/bench.csv");

    // Writing the settings again leaves only a relative log path. That makes
    // apply_station_settings fail with a message naming the line.
    std::ofstream(folder + "/settings") << "log=bench.csv\n";
    ParsedOptions bad = parse_app_options({});
    const Status s = apply_station_settings(bad.options, folder, warnings);
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("line 1: log must be a file's absolute path"), std::string::npos)
        << s.message();
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qrv47::ui
