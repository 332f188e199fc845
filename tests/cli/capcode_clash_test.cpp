// One address twice in a pager, from the shell: set warns, write asks, a batch stops before
// the pager its increase would make a duplicate of.
#include "cli_process.h"

namespace qrv47::cli::testing {
namespace {

using CapcodeClashTest = SimulatedPagerTest;

TEST_P(CapcodeClashTest, TwoEnabledCapcodesWithOneValueAreWarnedAboutAndAskedAbout) {
    const std::string file = new_table("t.tbl");
    Outcome r = run("set " + file + " capcode2.enable=on capcode2=1234567");
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_EQ(r.err,
              "qrv47ctl: warning: capcode2: Capcode 1 and capcode 2 are both 1234567; the pager "
              "would take one address twice\n");
    EXPECT_EQ(run("get " + file + " capcode2").out, "1234567\n") << "saved all the same";

    // Without a Yes nothing is written; with one the pager is.
    r = pager("write " + file);
    EXPECT_EQ(r.status, 1) << r.all();
    EXPECT_NE(r.err.find("Capcode 1 and capcode 2 are both 1234567"), std::string::npos) << r.err;
    EXPECT_EQ(pager("verify " + file).status, 1) << "the pager was not written";
    r = pager("write " + file, "--yes");
    EXPECT_EQ(r.status, 0) << r.all();
    EXPECT_NE(r.err.find("Verify Success!"), std::string::npos) << r.err;
}

TEST_P(CapcodeClashTest, ABatchStopsBeforeItsIncreaseRunsIntoTheOtherCapcode) {
    const std::string file = new_table("t.tbl");
    ASSERT_EQ(run("set " + file + " capcode2.enable=on capcode1=1234500 capcode2=1234501").status,
              0);
    const Outcome b = pager("batch " + file, "--increase 1,2 --count 3");
    EXPECT_EQ(b.status, 1) << b.all();
    EXPECT_NE(b.err.find("Pager 1: ok"), std::string::npos) << b.err;
    // The rehearsal passes over what its own first pager took, as the real run's register
    // does: capcode 1 moves on to 1234502, which capcode 2 gave on the way.
    EXPECT_NE(b.err.find("capcode 1234501 is already programmed; continuing at 1234502"),
              std::string::npos)
        << b.err;
    EXPECT_NE(b.err.find("Capcode 1 would be 1234502, which capcode 2 already gave to an earlier "
                         "pager of this batch; the batch stops before this pager."),
              std::string::npos)
        << b.err;
    EXPECT_EQ(b.err.find("Pager 2:"), std::string::npos) << b.err;
}

INSTANTIATE_TEST_SUITE_P(Links, CapcodeClashTest, ::testing::Values("lpt", "usb"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace qrv47::cli::testing
