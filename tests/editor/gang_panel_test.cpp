// The gang dialog's view-model: which keys write which boards, and how a board's outcome and
// the tallies follow what the boards tell, whichever way a pager ends.
#include <gtest/gtest.h>

#include "editor/gang_panel.h"
#include "editor/programming_dialog.h"

namespace qrv47::editor {
namespace {

TEST(GangPanel, KeysWriteIdleBoardsOnly) {
    GangPanel panel({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"});
    panel.writing(1);
    struct Case {
        char key;
        std::vector<int> boards;
    } cases[] = {
        {' ', {0, 2}},             // every idle board; board 2 is busy
        {'1', {0}},    {'2', {}},  // busy
        {'3', {2}},    {'4', {}},  // no such board
        {'0', {}},     {'a', {}},
    };
    for (const Case& c : cases) EXPECT_EQ(panel.boards_for_key(c.key), c.boards) << c.key;
}

TEST(GangPanel, OutcomesAndTalliesFollowTheBoards) {
    GangPanel panel({"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"});
    EXPECT_EQ(panel.slot_of("/dev/ttyUSB2"), 2);
    EXPECT_EQ(panel.slot_of("/dev/ttyUSB9"), -1);
    for (int b = 0; b < 3; ++b) panel.writing(b);
    EXPECT_TRUE(panel.any_busy());

    // Board 1: a good pager.
    panel.started(0, "0090011", "1234560");
    panel.status(0, "Verifying .....");
    EXPECT_EQ(panel.accessible_name(0), "Board 1, /dev/ttyUSB0, verifying, capcode 0090011");
    panel.ended(0, "ok", "Verify Success!");
    panel.done(0, "", false);
    // Board 2: a pager that failed, told by its end and again by the board.
    panel.started(1, "0090012", "1234560");
    panel.ended(1, "write-error", "Write error!; this board stops");
    panel.done(1, "Write error!", false);
    // Board 3: the link failed before any pager started: no end is told.
    panel.done(2, "The Programmed Board is not responding!", false);

    const auto& b = panel.boards();
    EXPECT_EQ(b[0].outcome, "Verify Success!");
    EXPECT_FALSE(b[0].failed);
    EXPECT_EQ(panel.outcome_colour(0), kSuccessColour);
    EXPECT_EQ(b[1].outcome, "Write error!");
    EXPECT_TRUE(b[1].failed);
    EXPECT_EQ(b[1].failures, 1) << "one failed pager counted once";
    EXPECT_EQ(panel.outcome_colour(1), kFailureColour);
    EXPECT_EQ(b[2].outcome, "The Programmed Board is not responding!");
    EXPECT_EQ(b[2].failures, 1);
    EXPECT_EQ(panel.accessible_name(1),
              "Board 2, /dev/ttyUSB1, idle, capcode 0090012, failed: Write error!");
    EXPECT_EQ(panel.tally_text(), "Done: 1   Failed: 2   In all: 3");
    EXPECT_FALSE(panel.any_busy());

    // A verified pager whose bookkeeping then failed: counted done, shown as a failure.
    panel.writing(0);
    panel.ended(0, "ok", "Verify Success!");
    panel.done(0, "cannot write to run.csv: No space left on device", false);
    EXPECT_TRUE(b[0].failed);
    EXPECT_EQ(b[0].done, 2);
    EXPECT_EQ(b[0].failures, 0);
    // Writing again clears the last outcome until the next one is known.
    panel.writing(1);
    EXPECT_TRUE(b[1].outcome.empty());
    EXPECT_FALSE(b[1].failed);
}

}  // namespace
}  // namespace qrv47::editor
