// The boards of a gang: each reached once, whatever it is called, and every one of them named
// at the end with what became of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "station/gang_summary.h"
#include "station/same_board.h"
#include "station/station_settings.h"

namespace qrv47::station {
namespace {

TEST(Boards, ANameALinkAndAnotherSpellingOfOneDeviceAreOneBoard) {
    char tmpl[] = "/tmp/qrv47-boards-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string link = dir + "/usb-board";
    ASSERT_EQ(::symlink("/dev/null", link.c_str()), 0);
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {"/dev/null", "/dev/null", true},
        {"/dev/null", link, true},  // by the device the link leads to
        {"/dev/null", "/dev/../dev/null", true},
        {"/dev/null", "/dev/zero", false},
        {"/dev/ttyUSB7", "/dev/ttyUSB7", true},  // not plugged in: by its path
        {"/dev/ttyUSB7", "/dev/./ttyUSB7", true},
        {"/dev/ttyUSB7", "/dev/ttyUSB8", false},
        {"/dev/null", "/dev/ttyUSB7", false},
    };
    for (const auto& c : cases) EXPECT_EQ(same_board(c.a, c.b), c.same) << c.a << " " << c.b;

    const std::vector<std::string> ports = {"/dev/zero", "/dev/null", "/dev/ttyUSB7", link};
    const auto twice = repeated_board(ports);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->first, 1u);
    EXPECT_EQ(twice->second, 3u);
    EXPECT_FALSE(repeated_board({"/dev/zero", "/dev/null"}));

    // The settings' boards (device paths) are judged the same way, naming both spellings.
    const std::string why = StationSettings::check("boards", "/dev/null /dev/zero /dev/./null");
    EXPECT_NE(why.find("/dev/null and /dev/./null name the same board"), std::string::npos) << why;
    std::filesystem::remove_all(dir);
}

TEST(Boards, TheSummaryNamesEveryBoardAndCountsOneThatStoppedAsFailed) {
    const std::vector<BoardRun> runs = {
        {"/dev/ttyUSB0", 3, 0, true, ""},
        {"/dev/ttyUSB1", 0, 0, false, "No programmer board answered on /dev/ttyUSB1"},
        {"/dev/ttyUSB2", 2, 0, false, "the register cannot be reached"},
        {"/dev/ttyUSB3", 1, 1, false, "Verify Error!"},
        // Its link never answered; its one pager failed on record.
        {"/dev/ttyUSB4", 0, 1, false, "No programmer board answered on /dev/ttyUSB4", false},
    };
    const GangSummary s = summarize_gang(runs);
    EXPECT_EQ(s.verified, 6);
    // The failed pagers, and the two boards that stopped without one.
    EXPECT_EQ(s.failed, 4);
    EXPECT_EQ(s.boards_failed, 4);
    EXPECT_EQ(s.totals, "6 pager(s) verified, 4 failed (4 boards did not finish)");
    const std::vector<std::string> lines = {
        "/dev/ttyUSB0: 3 verified, 0 failed",
        "/dev/ttyUSB1: never started: No programmer board answered on /dev/ttyUSB1",
        "/dev/ttyUSB2: stopped after 2 verified, 0 failed: the register cannot be reached",
        "/dev/ttyUSB3: stopped after 1 verified, 1 failed: Verify Error!",
        "/dev/ttyUSB4: never started: No programmer board answered on /dev/ttyUSB4",
    };
    EXPECT_EQ(s.lines, lines);

    const GangSummary good = summarize_gang({{"/dev/ttyUSB0", 2, 1, true, ""}});
    EXPECT_EQ(good.totals, "2 pager(s) verified, 1 failed");
}

}  // namespace
}  // namespace qrv47::station
