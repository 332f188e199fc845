// The connection check run by the main window's timer.

#include <string>
#include <vector>

#include "usb_link_fixture.h"

namespace qrv47::testing {
namespace {

using UsbConnectionCheck = UsbLinkTest;

// ttyACM0 is listed as port 65. find_board has already cleared the sent frames, so an empty list
// afterwards shows the check only looked at the port list and did not probe the board again.
TEST_F(UsbConnectionCheck, KnownBoardStillListedIsConnected) {
    add_board("ttyACM0");
    find_board(65);
    link.UsbConnectionCheck();
    EXPECT_EQ(op.connection_text, "  The Programmed Board Connect !");
    EXPECT_EQ(op.connection_colour, kBlack);
    EXPECT_EQ(op.pager_menu, true);
    // The timer is stopped (false) for the check and started again (true) after it.
    EXPECT_EQ(op.timer_events, (std::vector<bool>{false, true}));
    EXPECT_EQ(state.UsbPort, 65);
    EXPECT_TRUE(frames.sent.empty()) << "the port is not touched";
}

TEST_F(UsbConnectionCheck, UnpluggedBoardIsDisconnectedAndFoundAgainWhenBack) {
    Board& board = add_board("ttyUSB2");
    find_board(35);
    // Unplugging runs the fixture's on_unplug hook, which deletes the symlink and drops the name
    // from the port list, so the check finds port 35 gone.
    board.sim->unplug();
    link.UsbConnectionCheck();
    EXPECT_EQ(state.UsbPort, -1);
    EXPECT_EQ(op.connection_text, "  The Programmed Board Disconnect !");
    EXPECT_EQ(op.connection_colour, kRed);
    EXPECT_EQ(op.pager_menu, false);
    // port_count follows the list, which is now empty.
    EXPECT_EQ(state.port_count, 0);
    EXPECT_TRUE(op.shown.empty());

    // Nothing new listed: no probe.
    link.UsbConnectionCheck();
    EXPECT_TRUE(frames.sent.empty());

    // Plugged in again (a new tty, same name, same port number): probed and found.
    Board& back = add_board("ttyUSB2");
    link.UsbConnectionCheck();
    EXPECT_EQ(back.sim->probes(), 1);
    EXPECT_EQ(state.UsbPort, 35);
    EXPECT_EQ(op.connection_text, "  The Programmed Board Connect !");
    EXPECT_EQ(op.pager_menu, true);
    EXPECT_EQ(state.port_count, 1);
    EXPECT_TRUE(op.shown.empty());
}

// With port_count at 0, the one port about to be listed counts as new, so the check probes it. The
// board never answers, and the result is a quiet disconnect.
TEST_F(UsbConnectionCheck, NewPortWithoutABoardStaysDisconnectedSilently) {
    state.port_count = 0;
    add_board("ttyUSB0").sim->inject(sim::UsbBoardFault::NoAnswer);
    link.UsbConnectionCheck();
    EXPECT_EQ(state.UsbPort, -1);
    EXPECT_EQ(op.connection_text, "  The Programmed Board Disconnect !");
    EXPECT_EQ(op.pager_menu, false);
    EXPECT_TRUE(op.shown.empty());
    EXPECT_EQ(state.port_count, 1);
    EXPECT_EQ(op.timer_events, (std::vector<bool>{false, true}));
}

TEST_F(UsbConnectionCheck, TickDuringATransferLeavesThePortAlone) {
    // A board that takes its time over each block, so that the timer ticks while the link
    // waits for answers.
    sim::UsbBoardOptions slow;
    // kStepMs is 10, so each answer takes about ten pumps and the 25-pump tick fires several times
    // inside one transfer.
    slow.answer_delay_ms = 100;
    Board& board = add_board("ttyS9", slow);
    find_board(10);
    int ticks = 0;
    auto pump = op.on_pump;
    op.on_pump = [&] {
        pump();
        if (++ticks % 25 == 0) link.UsbConnectionCheck();
    };
    const PagerImage image{};
    EXPECT_TRUE(link.UsbWriteBlock(image, 0, kImageUpperBound, 128));
    EXPECT_TRUE(link.UsbReadBlock(0, kImageUpperBound, 128));
    EXPECT_GT(ticks, 25);
    // PagerImage{} is all zero, so a zero at address 5 shows the write reached the board despite
    // the ticks.
    EXPECT_EQ(board.memory.read(5), 0);
    EXPECT_EQ(op.connection_text, "  The Programmed Board Connect !");
    EXPECT_TRUE(op.shown.empty());
}

}  // namespace
}  // namespace qrv47::testing
