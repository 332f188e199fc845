// Finding the programmer board among the serial ports.

#include <string>
#include <vector>

#include "usb_link_fixture.h"

namespace qrv47::testing {
namespace {

using UsbProbe = UsbLinkTest;
using sim::UsbBoardFault;

// Ports are numbered from the device names: ttyS0 is 1, ttyS2 is 3, ttyS9 is 10 and ttyUSB0 is 33.
// The probe tries them in number order and stops at the first board that answers.
TEST_F(UsbProbe, FindsTheBoardAmongSeveralPorts) {
    Board& silent = add_board("ttyS0");  // COM1: a device that never answers
    silent.sim->inject(UsbBoardFault::NoAnswer);
    add_missing_port("ttyS2");          // COM3: listed, but cannot be opened
    Board& board = add_board("ttyS9");  // COM10
    add_board("ttyUSB0");               // COM33: never reached

    state.startup_flag = true;
    EXPECT_TRUE(link.UsbProbe());
    EXPECT_EQ(state.UsbPort, 10);
    // port_count counts every listed port, including the one that cannot be opened.
    EXPECT_EQ(state.port_count, 4);
    EXPECT_TRUE(op.shown.empty());
    // A board found at start-up shows no message. The timer is still stopped and started again
    // around the probe.
    EXPECT_EQ(op.timer_events, (std::vector<bool>{false, true}));
    EXPECT_EQ(silent.sim->probes(), 1);
    EXPECT_EQ(board.sim->probes(), 1);
    EXPECT_FALSE(port_open(1));
    EXPECT_FALSE(port_open(10)) << "closed again: each transfer opens it";

    // Probes to COM1 and COM10 only (COM3 never opened), one answer of 17 bytes.
    EXPECT_EQ(frames.sent.size(), 2u);
    ASSERT_EQ(frames.received.size(), 1u);
    // 17 bytes is the probe answer size checked in the frame tests.
    EXPECT_EQ(frames.received[0].size(), 17u);
}

TEST_F(UsbProbe, NoBoardAtStartUpIsReported) {
    add_board("ttyS0").sim->inject(UsbBoardFault::NoAnswer);
    state.startup_flag = true;
    // A stale port number must be reset to -1 when no board answers.
    state.UsbPort = 5;
    EXPECT_FALSE(link.UsbProbe());
    EXPECT_EQ(state.UsbPort, -1);
    ASSERT_EQ(op.shown.size(), 1u);
    // With startup_flag set, a failed probe is reported once, as a warning.
    EXPECT_EQ(op.shown[0].text, "The Programmed Board is not responding!");
    EXPECT_EQ(op.shown[0].icon, Icon::Warning);
    EXPECT_EQ(op.timer_events, (std::vector<bool>{false, true}));
    EXPECT_FALSE(port_open(1));
}

TEST_F(UsbProbe, NoBoardLaterIsSilent) {
    // With no ports listed, the probe fails at once.
    EXPECT_FALSE(link.UsbProbe()) << "no ports at all";
    add_board("ttyS0").sim->inject(UsbBoardFault::NoAnswer);
    EXPECT_FALSE(link.UsbProbe());
    EXPECT_EQ(state.UsbPort, -1);
    EXPECT_TRUE(op.shown.empty());
    // Without startup_flag the failure is silent and the timer is not touched: timer_events stays
    // empty.
    EXPECT_TRUE(op.timer_events.empty());
}

TEST_F(UsbProbe, AnswerWithoutItsFirstTagByteIsNoAnswer) {
    Board& board = add_board("ttyUSB0");
    // An answer that lacks its first tag byte is never taken for a board, and the port is closed
    // again afterwards.
    board.sim->inject(UsbBoardFault::ProbeAnswerWithoutFirstTagByte);
    EXPECT_FALSE(link.UsbProbe());
    EXPECT_EQ(state.UsbPort, -1);
    EXPECT_EQ(board.sim->probes(), 1);
    EXPECT_FALSE(port_open(33));

    board.sim->inject(UsbBoardFault::ShortResponse);
    EXPECT_FALSE(link.UsbProbe()) << "16 bytes after the tag byte never come";

    // Clearing the fault shows the failures above left the board and the port usable.
    board.sim->inject(UsbBoardFault::None);
    EXPECT_TRUE(link.UsbProbe());
    EXPECT_EQ(state.UsbPort, 33);
}

TEST_F(UsbProbe, PortOpenFromBeforeIsClosedAndReopened) {
    add_board("ttyS9");
    // UsbOpenPort leaves port 10 open. The probe still succeeds on it and leaves it closed
    // afterwards.
    ASSERT_TRUE(link.UsbOpenPort(10));
    EXPECT_TRUE(link.UsbProbe());
    EXPECT_EQ(state.UsbPort, 10);
    EXPECT_FALSE(port_open(10));
}

TEST_F(UsbProbe, ValuesThatNameNoPortAreSkipped) {
    // A port list written by hand instead of the directory.
    Board& board = add_board("ttyS9");
    const std::string device = board.link_name;
    RegistryStore other_store;
    // Each value under this key names a port, and only a string that port_number turns into a
    // number counts.
    other_store.attach_filler(kHkeyLocalMachine, "HARDWARE\\DEVICEMAP\\SERIALCOMM", [] {
        auto text = [](const std::string& s) {
            std::vector<std::uint8_t> d(s.begin(), s.end());
            d.push_back(0);
            return d;
        };
        // "COM", "LPT1" and "COM0" give 0, and the DWORD is not a string, so only "com10" names a
        // port. Even so, port_count counts all five values.
        return std::vector<RegValue>{{"a", kRegString, text("COM")},
                                     {"b", kRegString, text("LPT1")},
                                     {"c", kRegString, text("COM0")},
                                     {"d", kRegDword, {10, 0, 0, 0}},
                                     {"e", kRegString, text("com10")}};
    });
    clsRegistryAccess other_registry(other_store);
    // The second link shares the fixture's state and serial backend, so its result lands in state,
    // and port 10 still resolves to the board's pty through the fixture's directory.
    UsbLink other(state, serial, other_registry, clock, op);
    EXPECT_TRUE(other.UsbProbe());
    EXPECT_EQ(state.UsbPort, 10);
    EXPECT_EQ(state.port_count, 5);
}

TEST(UsbPortNumber, FromThePortName) {
    const struct {
        const char* text;
        int port;
    } cases[] = {{"COM5", 5}, {"COM10", 10}, {"com12", 12}, {"COM32767", 32767}, {"COM32768", 0},
                 {"COM", 0},  {"COMx", 0},   {"COM5a", 0},  {"LPT1", 0},         {"", 0}};
    // "COM" in any case, followed only by digits, gives the number; anything else gives 0.
    // "COM32768" also gives 0, so the highest number accepted is 32767.
    for (const auto& c : cases) EXPECT_EQ(UsbLink::port_number(c.text), c.port) << c.text;
}

}  // namespace
}  // namespace qrv47::testing
