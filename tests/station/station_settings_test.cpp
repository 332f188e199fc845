// The station's settings file: values checked when set and when read, line numbers for what
// it cannot use, and saves that keep every line they do not change.
#include "station/station_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "register/register.h"
#include "station/label_sizes.h"
#include "station/register_location.h"
#include "station/settings_file.h"
#include "station/settings_precedence.h"

namespace qrv47::station {
namespace {

// Reads the whole file in binary, so "\r\n" line endings reach the comparisons unchanged; the save
// tests compare this text byte for byte against what they expect.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets its own scratch folder from mkdtemp, and path is wherever settings_file_path puts
// the settings file inside it; TearDown removes the folder and anything the test left there.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/qrv47-settings-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so the template must be a writable array and not a
        // string literal; the result is copied into dir before tmpl goes out of scope.
        dir = mkdtemp(tmpl);
        path = settings_file_path(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Replaces the settings file's whole contents with exactly these bytes, "\r\n" included; the
    // temporary stream is flushed and closed at the end of the statement, before the next load.
    void write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    std::string dir;
    std::string path;
};

// Each value goes through StationSettings::check on its own, with no file; an empty answer means
// usable, and every refusal must name its key so a person can find the offending line.
TEST(SettingsCheck, ValuesTheProgramCanUse) {
    struct Case {
        const char* key;
        std::string value;
        bool usable;
    };
    // The usable backup case needs a folder that exists on any machine running the tests, so the
    // system's temporary folder is used; a relative path, a missing folder and a plain file are
    // refused.
    const std::string tmp = std::filesystem::temp_directory_path().string();
    const Case cases[] = {
        {"link", "lpt", true},
        {"link", "usb", true},
        {"link", "serial", false},
        {"link", "", false},
        {"port", "/dev/ttyUSB0", true},
        {"port", "/dev/serial/by-id/usb-board", true},
        {"port", "ttyUSB0", false},
        {"port", "/dev/", false},
        {"port", "COM1", false},
        {"log", "/var/log/qrv47/production.csv", true},
        {"log", "production.csv", false},
        {"log", "/var/log/qrv47/", false},
        {"log", "/tmp/a\nb.csv", false},
        {"backup", tmp, true},
        {"backup", "backups", false},
        {"backup", "/nonexistent/qrv47-backups", false},
        {"backup", "/etc/passwd", false},
        {"station", "bench 2", true},
        {"station", "Stanción-Ñ", true},
        {"station", "bench\t2", false},
        {"station", "bad\xff", false},
        {"station", std::string(65, 'x'), false},
        {"register", "postgresql://qrv47@db.shop.example/qrv47", true},
        {"register", "PostgreSQL://qrv47@db.shop.example/qrv47", true},
        {"register", "host=db.shop.example dbname=qrv47", true},
        {"register", "host=db\nlink=usb", false},
        {"register", " /srv/register.sqlite", false},
        {"register", "/srv/qrv47/register.sqlite", true},
        {"register", "register.sqlite", false},
        {"register", "sqlite:///srv/register.sqlite", false},
        {"register", "mysql://db/qrv47", false},
        // A password is never kept in the settings, however it is written.
        {"register", "postgresql://qrv47:pw@db.shop.example/qrv47", false},
        {"register", "postgresql://db.shop.example/qrv47?password=pw", false},
        {"register", "host=db.shop.example password='p w' dbname=qrv47", false},
        {"register", "host=db.shop.example sslpassword=keypw", false},
        {"register", "service=shop", true},
        {"boards", "/dev/ttyUSB0 /dev/ttyUSB1 /dev/ttyUSB2", true},
        {"boards", "/dev/ttyUSB0", true},
        {"boards", "/dev/ttyUSB0 ttyUSB1", false},
        {"boards", "/dev/ttyUSB0 /dev/ttyUSB0", false},
        {"batch.confirm-each-good-pager", "no", true},
        {"batch.confirm-each-good-pager", "maybe", false},
        {"colour", "blue", false},
    };
    for (const Case& c : cases) {
        const std::string why = StationSettings::check(c.key, c.value);
        EXPECT_EQ(why.empty(), c.usable) << c.key << "=" << c.value << ": " << why;
        if (!c.usable) {
            EXPECT_NE(why.find(c.key), std::string::npos) << "names the key: " << why;
        }
    }
}

// With no settings file yet, load succeeds with no problems and every key unset; set checks a
// value the way check does, and a refused value leaves the earlier one in place.
TEST_F(Settings, SetGetUnsetAndSave) {
    StationSettings s;
    std::vector<SettingsProblem> problems;
    ASSERT_TRUE(s.load(dir, problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(s.get("link"));
    ASSERT_TRUE(s.set("link", "usb"));
    ASSERT_TRUE(s.set("port", "/dev/ttyUSB1"));
    const Status refused = s.set("link", "parallel");
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message().find("link"), std::string::npos);
    EXPECT_EQ(s.get("link"), "usb") << "a refused value changes nothing";
    ASSERT_TRUE(s.save(dir));

    StationSettings again;
    ASSERT_TRUE(again.load(dir, problems));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(again.get("link"), "usb");
    EXPECT_EQ(again.get("port"), "/dev/ttyUSB1");
    ASSERT_TRUE(again.unset("port"));
    ASSERT_TRUE(again.save(dir));
    // Unsetting port removed its line entirely rather than leaving an empty value, so only the
    // link line is left.
    EXPECT_EQ(slurp(path), "link=usb\n");
}

TEST_F(Settings, SavesKeepCommentsUnknownLinesAndOtherProgramsChanges) {
    // The file mixes a comment, a blank line, a "\r\n" ending, an unknown key, a line that is not
    // a setting and a repeated key; the expected save keeps all but the repeat byte for byte.
    const std::string before =
        "# the shop's register\n"
        "register = postgresql://qrv47@db.shop.example/qrv47\n"
        "\n"
        "future.option=42\r\n"
        "this line is not understood\n"
        "link=lpt\n"
        "link=lpt\n";
    write(before);
    StationSettings s;
    std::vector<SettingsProblem> problems;
    ASSERT_TRUE(s.load(dir, problems));
    EXPECT_EQ(s.get("register"), "postgresql://qrv47@db.shop.example/qrv47")
        << "spaces around = are allowed";
    // Meanwhile another program keeps its choice.
    ASSERT_TRUE(save_setting(path, kSettingConfirmEachGoodPager, "no"));
    ASSERT_TRUE(s.set("link", "usb"));
    ASSERT_TRUE(s.save(dir));
    // Only the first link line is rewritten and its duplicate disappears, while the key added
    // meanwhile by save_setting is appended at the end.
    EXPECT_EQ(slurp(path),
              "# the shop's register\n"
              "register = postgresql://qrv47@db.shop.example/qrv47\n"
              "\n"
              "future.option=42\r\n"
              "this line is not understood\n"
              "link=usb\n"
              "batch.confirm-each-good-pager=no\n");
}

TEST_F(Settings, ProblemsAreSaidWithTheirLineNumbers) {
    write(
        "# comment\n"
        "link=parallel\n"
        "regster=postgresql://db/qrv47\n"
        "no equals sign\n"
        "register=host=db dbname=qrv47\n"
        "station=bench1\n"
        "station=bench2\n"
        "Station=bench3\n"
        "link: usb\n"
        "  backup /srv/backups\n"
        "registers=/srv/r.sqlite\n");
    StationSettings s;
    std::vector<SettingsProblem> problems;
    ASSERT_TRUE(s.load(dir, problems));
    struct Expected {
        int line;
        const char* words;
    };
    // Near misses of a real key (a different case, a colon, a missing =) get a "looks like"
    // suggestion; a misspelt or extended name such as "regster" or "registers" is only called
    // unknown.
    const Expected expected[] = {
        {2, "link must be lpt or usb"}, {3, "unknown setting \"regster\""},
        {4, "not a setting"},           {7, "station is set again (first on line 6)"},
        {8, "looks like station"},      {9, "looks like link"},
        {10, "looks like backup"},      {11, "unknown setting \"registers\""},
    };
    // One problem per bad line, in file order, so problems[i] can be paired with expected[i].
    ASSERT_EQ(problems.size(), std::size(expected));
    for (std::size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].line, expected[i].line) << problems[i].message;
        EXPECT_NE(problems[i].message.find(expected[i].words), std::string::npos)
            << problems[i].message;
        // rfind at position 0 checks that describe's text starts with the "line N: " prefix.
        EXPECT_EQ(describe(problems[i]).rfind("line " + std::to_string(expected[i].line) + ": ", 0),
                  0u);
        const bool looks_alike = std::string(expected[i].words).find("looks like") == 0;
        EXPECT_EQ(problems[i].looks_like.empty(), !looks_alike) << problems[i].message;
    }
    EXPECT_EQ(s.get("register"), "host=db dbname=qrv47");
    EXPECT_EQ(s.get("station"), "bench2");
    EXPECT_EQ(s.get("link"), "parallel") << "kept, to be refused where it would be used";
}

TEST_F(Settings, AnOversizedOrUnreadableFileIsSaidAndNeverRewritten) {
    // A comment line of kSettingsMaxBytes characters pushes the file past the limit before the
    // register line is even reached.
    std::string big = "# " + std::string(kSettingsMaxBytes, 'x') + "\nregister=/srv/r.sqlite\n";
    write(big);
    StationSettings s;
    std::vector<SettingsProblem> problems;
    const Status loaded = s.load(dir, problems);
    EXPECT_FALSE(loaded);
    EXPECT_NE(loaded.message().find("larger than 64 KiB"), std::string::npos) << loaded.message();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].line, 0);
    // Setting still works in memory, but neither save nor save_setting may overwrite a file that
    // could not be read whole, and slurp confirms the bytes are untouched.
    ASSERT_TRUE(s.set("link", "usb"));
    EXPECT_FALSE(s.save(dir));
    EXPECT_FALSE(save_setting(path, kSettingConfirmEachGoodPager, "no"));
    EXPECT_EQ(slurp(path), big);

    std::filesystem::remove(path);
    // A folder under the settings file's name must fail the load with one problem instead of
    // passing as an empty file.
    std::filesystem::create_directory(path);
    problems.clear();
    EXPECT_FALSE(s.load(dir, problems)) << "a folder where the file should be";
    EXPECT_EQ(problems.size(), 1u);
}

// Option > file > built-in default, key by key.
TEST_F(Settings, TheCommandLineWinsOverTheFileAndTheFileOverTheDefaults) {
    write("link=usb\nport=/dev/ttyUSB3\nlog=/srv/log.csv\nstation=bench 2\n");
    // keys() lists every key, so every setting in the file is a candidate; backup is simply not in
    // the file.
    const std::vector<std::string> all = StationSettings::keys();
    std::vector<std::string> warnings;

    LinkOptions none;  // nothing on the command line
    // Fields left empty in the options are filled from the file, and link, not given on the
    // command line, takes the file's usb.
    ASSERT_TRUE(apply_station_settings(dir, all, none, warnings));
    EXPECT_EQ(none.link, LinkType::Usb);
    EXPECT_EQ(none.port, "/dev/ttyUSB3");
    EXPECT_EQ(none.log, "/srv/log.csv");
    EXPECT_TRUE(none.backup_dir.empty()) << "not in the file: the default stays";
    EXPECT_EQ(station_name(none), "bench 2");

    LinkOptions given;
    given.port = "/dev/ttyUSB0";
    given.log = "/tmp/other.csv";
    // Port and log given on the command line stay as they are; only the link, which was not given,
    // comes from the file.
    ASSERT_TRUE(apply_station_settings(dir, all, given, warnings));
    EXPECT_EQ(given.link, LinkType::Usb);
    EXPECT_EQ(given.port, "/dev/ttyUSB0");
    EXPECT_EQ(given.log, "/tmp/other.csv");

    LinkOptions other_link;  // --link lpt: the file's port is the USB board's, not taken
    other_link.link = LinkType::Lpt;
    other_link.link_given = true;
    ASSERT_TRUE(apply_station_settings(dir, all, other_link, warnings));
    EXPECT_EQ(other_link.link, LinkType::Lpt);
    EXPECT_TRUE(other_link.port.empty());

    LinkOptions simulated;
    simulated.simulate = true;
    ASSERT_TRUE(apply_station_settings(dir, all, simulated, warnings));
    // Even with the file's link, a simulated run takes no port from the file.
    EXPECT_TRUE(simulated.port.empty()) << "a simulated pager has no port";

    LinkOptions unused;  // a run that uses only the link
    // Only the link key is asked for, so the file's log is not applied; none of these calls
    // produced a warning, since every line in this file is usable.
    ASSERT_TRUE(apply_station_settings(dir, {"link"}, unused, warnings));
    EXPECT_TRUE(unused.log.empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(Settings, ABadValueARunWouldUseStopsItWithItsLine) {
    write("# set up once\nlink=parallel\nport=/dev/ttyUSB0\n");
    std::vector<std::string> warnings;
    LinkOptions options;
    // Link is not given on the command line, so the bad link line would be used, and the run fails
    // with the line number and the reason.
    const Status s = apply_station_settings(dir, StationSettings::keys(), options, warnings);
    EXPECT_FALSE(s);
    EXPECT_NE(s.message().find("line 2: link must be lpt or usb"), std::string::npos)
        << s.message();

    LinkOptions given;  // the command line names the link: the bad line is only warned about
    given.link_given = true;
    // After the failed call and this one, the warning list holds exactly one entry, and it names
    // the bad line.
    ASSERT_TRUE(apply_station_settings(dir, StationSettings::keys(), given, warnings));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("line 2"), std::string::npos) << warnings[0];
}

// The register named in the file, however the file fails, is never replaced by the station's own.
TEST_F(Settings, AShopRegisterNamedInTheFileIsNeverDropped) {
    struct Case {
        std::string text;
        std::string location;  // empty: refused, with `words` in the message
        const char* words;
    };
    // The first four texts are taken and returned unchanged, including an upper-case scheme and an
    // absolute SQLite path; each of the rest names the shop's register but cannot be used, so it
    // must be refused, never replaced.
    const Case cases[] = {
        {"register = postgresql://qrv47@db/qrv47\n", "postgresql://qrv47@db/qrv47", ""},
        {"register=PostgreSQL://qrv47@db/qrv47\n", "PostgreSQL://qrv47@db/qrv47", ""},
        {"register=host=db dbname=qrv47\n", "host=db dbname=qrv47", ""},
        {"# own\nregister=/srv/register.sqlite\n", "/srv/register.sqlite", ""},
        {"link=usb\nregister=file:register.sqlite\n", "", "line 2"},
        {"register=register.sqlite\n", "", "absolute path"},
        {"register=postgresql://qrv47:pw/x@db/qrv47\n", "", "line 1"},
        {"register=postgresql://db/qrv47\n" + std::string(kSettingsMaxBytes, '#'), "",
         "larger than 64 KiB"},
    };
    // The variable is saved and unset so that register_location reads only the file; the loop uses
    // only EXPECT checks, so a failing case still reaches the restore at the end.
    const char* env = std::getenv("QRV47_REGISTER");
    const std::string kept = env ? env : "";
    unsetenv("QRV47_REGISTER");
    for (const Case& c : cases) {
        write(c.text);
        std::string location;
        // An empty first argument means no register was named by the caller, leaving the settings
        // file to decide.
        const Status s = register_location("", dir, location);
        if (c.location.empty()) {
            EXPECT_FALSE(s) << c.text.substr(0, 60) << " gave " << location;
            EXPECT_NE(s.message().find(c.words), std::string::npos) << s.message();
            // The case with a password in the address must not have that password repeated in the
            // refusal.
            EXPECT_EQ(s.message().find(":pw/"), std::string::npos) << s.message();
        } else {
            EXPECT_TRUE(s) << s.message();
            EXPECT_EQ(location, c.location);
        }
    }
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    std::string location;
    EXPECT_FALSE(register_location("", dir, location)) << "a settings file that is a folder";
    std::filesystem::remove(path);

    // A shop's server that cannot be reached: no pager can be recorded, and no register of
    // the station's own appears in its place.
    write("register=postgresql://qrv47@/qrv47?host=/nonexistent-qrv47\n");
    std::unique_ptr<reg::Register> opened;
    int released = 0;
    // Opening fails both in a rehearsal and in a real run when the shop's server cannot be
    // reached, and nothing is handed back.
    for (bool rehearsal : {false, true}) {
        EXPECT_FALSE(open_station_register("", dir, rehearsal, opened, released));
        EXPECT_FALSE(opened);
    }
    // No register file of the station's own was created in the program folder to take the shop's
    // place.
    EXPECT_FALSE(std::filesystem::exists(dir + "/" + kDefaultRegisterFile));
    if (env) setenv("QRV47_REGISTER", kept.c_str(), 1);
}

TEST_F(Settings, ALookupNeverCreatesARegister) {
    const std::string missing = dir + "/nowhere/register.sqlite";
    std::unique_ptr<reg::Register> opened;
    int released = 0;
    std::string found;
    // A rehearsal with a named path that does not exist succeeds without opening anything and
    // reports the path through found, so absent_register_note can tell the person where none was
    // found.
    ASSERT_TRUE(open_station_register(missing, dir, /*rehearsal=*/true, opened, released, &found));
    EXPECT_FALSE(opened);
    EXPECT_EQ(found, missing);
    EXPECT_NE(absent_register_note(found).find(missing), std::string::npos);
    // The lookup did not create even the missing parent folder.
    EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere"));
}

// label-size takes the named stock and a roll of any size in millimetres with room for a
// Code 128 under the text.
TEST(LabelSizeSetting, NamedAndMeasuredSizes) {
    struct Case {
        const char* value;
        bool taken;
        double width, height;
        BarcodeKind barcode;
    } cases[] = {
        {"62x29", true, 62, 29, BarcodeKind::Code128},
        {"60x30", true, 60, 30, BarcodeKind::Code128},
        {"76.2x50.8", true, 76.2, 50.8, BarcodeKind::Code128},
        {"300x300", true, 300, 300, BarcodeKind::Code128},
        {"40x30", false, 0, 0, BarcodeKind::Code128},
        {"60x20", false, 0, 0, BarcodeKind::Code128},
        {"50x30", false, 0, 0, BarcodeKind::Code128},
        {"5x500", false, 0, 0, BarcodeKind::Code128},
        {"60x", false, 0, 0, BarcodeKind::Code128},
        {"x30", false, 0, 0, BarcodeKind::Code128},
        {"60x30mm", false, 0, 0, BarcodeKind::Code128},
        {"1.2.3x40", false, 0, 0, BarcodeKind::Code128},
        {"-60x30", false, 0, 0, BarcodeKind::Code128},
        {"60x30x2", false, 0, 0, BarcodeKind::Code128},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const LabelSize* size = find_label_size(c.value);
        EXPECT_EQ(size != nullptr, c.taken);
        // The settings check and the lookup must agree on every value, so the file cannot keep a
        // size the label code will not find.
        EXPECT_EQ(StationSettings::check(kKeyLabelSize, c.value).empty(), c.taken);
        if (!size) continue;
        EXPECT_EQ(std::string(size->name), c.value);
        EXPECT_DOUBLE_EQ(size->width_mm, c.width);
        EXPECT_DOUBLE_EQ(size->height_mm, c.height);
        EXPECT_EQ(size->barcode, c.barcode);
        // Two lookups of the same text return the same stored entry, so callers may keep the
        // pointer.
        EXPECT_EQ(find_label_size(c.value), size) << "the same size each time";
    }
}

}  // namespace
}  // namespace qrv47::station
