// A station set up once with `qrv47ctl config`: values checked, the file's lines kept, the
// command line winning over the file, and a register named there never quietly replaced.
#include <gtest/gtest.h>

#include <filesystem>

#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

class ConfigCommandTest : public CliTest {
protected:
    std::string settings() const { return path("data/qrv47/settings"); }
    void write_settings(const std::string& text) const {
        std::filesystem::create_directories(path("data/qrv47"));
        std::ofstream(settings()) << text;
    }
};

TEST_F(ConfigCommandTest, SetGetListUnset) {
    struct Step {
        std::string args;
        int status;
        std::string says;  // in standard output, or (failures) standard error
    };
    const Step steps[] = {
        {"config list", 0, ""},
        {"config set link usb", 0, ""},
        {"config set port /dev/ttyUSB0", 0, ""},
        {"config set link parallel", 1, "link must be lpt or usb"},
        {"config set port ttyUSB0", 1, "port must be a device's absolute path"},
        {"config set register file:register.sqlite", 1, "register: "},
        {"config set colour blue", 1, "no setting named \"colour\""},
        {"config get link", 0, "usb\n"},
        {"config get log", 1, "log is not set"},
        {"config list", 0, "link=usb\nport=/dev/ttyUSB0\n"},
        {"config unset port", 0, ""},
        {"config list", 0, "link=usb\n"},
        {"config frob", 2, "config needs list, get KEY, set KEY VALUE or unset KEY"},
        {"config set link", 2, "config needs"},
        {"config list --link usb", 2, "--link does not apply to config"},
    };
    for (const Step& s : steps) {
        const Outcome r = run(s.args);
        EXPECT_EQ(r.status, s.status) << s.args << "\n" << r.all();
        if (s.status == 0)
            EXPECT_EQ(r.out, s.says) << s.args;
        else
            EXPECT_NE(r.err.find(s.says), std::string::npos) << s.args << "\n" << r.err;
    }
}

TEST_F(ConfigCommandTest, TheFilesLinesStayAndItsProblemsAreSaidByLine) {
    write_settings("# bench 4, set up by Ann\nregster=/srv/r.sqlite\nlink = lpt\n");
    const Outcome list = run("config list");
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.err.find("line 2: unknown setting \"regster\""), std::string::npos) << list.err;
    ASSERT_EQ(run("config set link usb").status, 0);
    EXPECT_EQ(slurp(settings()), "# bench 4, set up by Ann\nregster=/srv/r.sqlite\nlink=usb\n");
}

// The link from the file unless the command line names one; a dry run says which it used.
TEST_F(ConfigCommandTest, TheCommandLineWinsOverTheFile) {
    const std::string file = new_table("t.tbl");
    write_settings("link=usb\nport=/dev/ttyUSB7\n");
    const Outcome from_file = run("read " + file + " --simulate -n --yes");
    EXPECT_EQ(from_file.status, 0) << from_file.all();
    EXPECT_NE(from_file.all().find("usb-simulated"), std::string::npos) << from_file.all();
    const Outcome given = run("read " + file + " --simulate -n --yes --link lpt");
    EXPECT_EQ(given.status, 0) << given.all();
    EXPECT_NE(given.all().find("lpt-simulated"), std::string::npos) << given.all();

    write_settings("link=serial\n");
    const Outcome bad = run("read " + file + " --simulate -n --yes");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("line 1: link must be lpt or usb"), std::string::npos) << bad.err;
    EXPECT_EQ(run("read " + file + " --simulate -n --yes --link usb").status, 0)
        << "a bad line the command line overrides stops nothing";
}

// The boards the window programs with are batch's too: several make it a gang on each of
// them; a --port on the command line, or the lpt link, keeps one board.
TEST_F(ConfigCommandTest, BatchTakesTheStationsBoards) {
    const std::string file = new_table("t.tbl");
    write_settings("link=usb\nboards=/dev/qrv47-none-0 /dev/qrv47-none-1\n");
    const std::string batch = "batch " + file + " --increase 1 --register " + path("r.sqlite");
    const Outcome uncounted = run(batch);
    EXPECT_EQ(uncounted.status, 1);
    EXPECT_NE(uncounted.err.find("the station's settings name 2 boards (boards)"),
              std::string::npos)
        << uncounted.all();
    const Outcome gang = run(batch + " --count 2");
    for (const char* said : {"/dev/qrv47-none-0: ", "/dev/qrv47-none-1: ", "Batch on 2 boards"})
        EXPECT_NE(gang.all().find(said), std::string::npos) << said << "\n" << gang.all();
    for (const char* one : {" --count 1 --port /dev/qrv47-none-5", " --count 1 --link lpt"}) {
        const Outcome o = run(batch + one);
        EXPECT_EQ(o.all().find("Batch on 2 boards"), std::string::npos) << one << o.all();
        EXPECT_EQ(o.all().find("qrv47-none-1"), std::string::npos) << one << o.all();
    }
}

TEST_F(ConfigCommandTest, AShopRegisterThatCannotBeUsedStopsTheStation) {
    unsetenv("QRV47_REGISTER");
    const std::string file = new_table("t.tbl");
    const std::string own = path("data/qrv47/register.sqlite");
    struct Case {
        std::string line;
        std::string says;
    };
    const Case cases[] = {
        {"register = PostgreSQL://qrv47:Pw0rd@/qrv47?host=/nonexistent-qrv47",
         "cannot reach the PostgreSQL register"},
        {"register=host=/nonexistent-qrv47 dbname=qrv47 password=Pw0rd",
         "cannot reach the PostgreSQL register"},
        {"register=file:register.sqlite", "line 1: register: "},
        {"register=shop.sqlite", "line 1: register: a SQLite register is a file's absolute path"},
    };
    for (const Case& c : cases) {
        write_settings(c.line + "\n");
        for (const std::string& args :
             {std::string("register -v"), "write " + file + " --simulate --yes -v",
              "batch " + file + " --increase 1 --count 1 --simulate -v"}) {
            const Outcome r = run(args);
            EXPECT_EQ(r.status, 1) << c.line << " / " << args << "\n" << r.all();
            EXPECT_NE(r.err.find(c.says), std::string::npos) << c.line << "\n" << r.err;
            EXPECT_EQ(r.all().find("Pw0rd"), std::string::npos) << r.all();
        }
        EXPECT_FALSE(std::filesystem::exists(own)) << c.line;
        EXPECT_FALSE(std::filesystem::exists(path("register.sqlite"))) << c.line;
    }
    const Outcome listed = run("config list");
    EXPECT_EQ(listed.all().find("Pw0rd"), std::string::npos) << listed.all();
}

TEST_F(ConfigCommandTest, ALookupOfAMissingRegisterSaysSoAndCreatesNone) {
    const std::string missing = path("nowhere/x.sqlite");
    const Outcome r = run("register --register " + missing + " --capcode 5");
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_NE(r.err.find("There is no register at " + missing), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_FALSE(std::filesystem::exists(path("nowhere")));
}

}  // namespace
}  // namespace qrv47::cli::testing
