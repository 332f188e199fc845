/*
 * Checks how LptBus searches for the adapter: the register accesses it makes on one base, the
 * order in which it tries the candidate bases, how long that takes on simulated time, and what it
 * tells the operator when nothing answers or a port cannot be opened. The probe opens each
 * candidate that has a port, tests it and closes it again, so the port is closed once a probe
 * returns. A later open_port repeats the search when the last probe found nothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lpt_fixture.h"

namespace qrv47 {
namespace {

using Socket = sim::SimLptPort::Socket;
using Access = sim::SimLptPort::Access;

// The warning shown, with the Warning icon, when no tested base answers.
constexpr char kNotResponding[] = "The Programmed Board is not responding!";

using LptProbeTest = LptFixture;

TEST_F(LptProbeTest, TestsABaseWithStopsThenPullsAndReleasesDataUnderALowClock) {
    ASSERT_TRUE(bus.LptProbe());

    auto w = [](std::uint8_t v) { return Access{Access::Kind::kWriteData, 0x378, v}; };
    auto r = [](std::uint8_t v) { return Access{Access::Kind::kReadData, 0x378, v}; };
    // Worked sequence on a base with the adapter: two STOPs, then with the clock held low the data
    // line is pulled low and released, each step read back, and the status read finds the released
    // line high; a final STOP leaves both lines released. The four 50 ms waits make the 200 ms per
    // tested port used below.
    const std::vector<Access> expected{
        w(0xFF),
        w(0xFE),
        w(0xFC),  // STOP, 50 ms
        w(0xFF),
        w(0xFE),
        w(0xFC),  // STOP, 50 ms
        w(0xFD),  // clock low
        r(0xFD),
        w(0xFF),  // data low, 50 ms
        r(0xFF),
        w(0xFD),  // data released, 50 ms
        {Access::Kind::kReadStatus, 0x379, sim::SimLptPort::kOtherStatusBits},  // line high
        w(0xFF),
        w(0xFE),
        w(0xFC)};  // STOP
    EXPECT_EQ(port.accesses, expected);
    // The status register is the one directly above the base.
    EXPECT_EQ(bus.base(), 0x378);
    EXPECT_EQ(bus.status_address(), 0x379);
    EXPECT_FALSE(port.is_open()) << "the probe does not hold the port";
    EXPECT_TRUE(op.shown.empty());
}

struct ProbeCase {
    const char* name;
    std::array<Socket, 3> sockets;  // at 0x378, 0x278, 0x3BC
    bool found;
    std::uint16_t base;
    int ports_tested;  // candidates with a port, each taking four 50 ms waits
    std::vector<std::string> messages;
};

class LptProbeLayouts : public LptFixture, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(LptProbeLayouts, FindsTheFirstBaseWhereTheReleasedLineReadsHigh) {
    const ProbeCase& c = GetParam();
    // Sockets are laid into the candidate bases in kLptCandidateBases order, matching the order
    // named on sockets.
    for (std::size_t i = 0; i < c.sockets.size(); ++i)
        port.set_socket(kLptCandidateBases[i], c.sockets[i]);

    const double t0 = clock.now_ms();
    EXPECT_EQ(bus.LptProbe(), c.found);
    const double took = clock.now_ms() - t0;

    if (c.found) {
        EXPECT_EQ(bus.base(), c.base);
        EXPECT_EQ(bus.status_address(), c.base + 1);
    }
    EXPECT_TRUE(bus.board_found() == c.found);
    // Each tested port costs 200 ms of simulated time; the bus's own short waits stay inside the 1
    // ms margin.
    EXPECT_GE(took, 200.0 * c.ports_tested);
    EXPECT_LT(took, 200.0 * c.ports_tested + 1.0);
    // Candidates without a port are neither opened nor timed, which is why AdapterOnLast counts a
    // single tested port.
    EXPECT_EQ(port.opened.size(), static_cast<std::size_t>(c.ports_tested));
    EXPECT_FALSE(port.is_open());

    ASSERT_EQ(op.shown.size(), c.messages.size());
    for (std::size_t i = 0; i < c.messages.size(); ++i)
        EXPECT_NE(op.shown[i].text.find(c.messages[i]), std::string::npos) << op.shown[i].text;
    if (!c.found) {
        // On failure the not-responding warning comes first, ahead of any message about a
        // particular port.
        EXPECT_EQ(op.shown[0].text, kNotResponding);
        EXPECT_EQ(op.shown[0].icon, Icon::Warning);
    }
    EXPECT_FALSE(state.operation_failed) << "the editor stays usable";
}

// AdapterBehindAnEmptyPort pays 200 ms for the empty 0x378 before 0x278 answers, 400 ms in all;
// PortNotAllowed adds a permission message naming 0x378 after the warning.
INSTANTIATE_TEST_SUITE_P(
    Ports, LptProbeLayouts,
    ::testing::Values(ProbeCase{"AdapterOnFirst",
                                {Socket::kAdapter, Socket::kAbsent, Socket::kAbsent},
                                true,
                                0x378,
                                1,
                                {}},
                      ProbeCase{"AdapterBehindAnEmptyPort",
                                {Socket::kEmpty, Socket::kAdapter, Socket::kAbsent},
                                true,
                                0x278,
                                2,
                                {}},
                      ProbeCase{"AdapterOnLast",
                                {Socket::kAbsent, Socket::kAbsent, Socket::kAdapter},
                                true,
                                0x3BC,
                                1,
                                {}},
                      ProbeCase{"ThreeEmptyPorts",
                                {Socket::kEmpty, Socket::kEmpty, Socket::kEmpty},
                                false,
                                0,
                                3,
                                {kNotResponding}},
                      ProbeCase{"NoPortsAtAll",
                                {Socket::kAbsent, Socket::kAbsent, Socket::kAbsent},
                                false,
                                0,
                                0,
                                {kNotResponding}},
                      ProbeCase{"PortNotAllowed",
                                {Socket::kRefused, Socket::kEmpty, Socket::kAbsent},
                                false,
                                0,
                                1,
                                {kNotResponding, "0x378: permission denied"}}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

TEST_F(LptProbeTest, ANamedPortIsTestedAlone) {
    port.set_socket(0x378, Socket::kEmpty);
    const double t0 = clock.now_ms();
    // An explicit list restricts the probe to those bases, so only one 200 ms test runs.
    EXPECT_FALSE(bus.LptProbe({0x378}));
    EXPECT_GE(clock.now_ms() - t0, 200.0);
    EXPECT_LT(clock.now_ms() - t0, 201.0);
    EXPECT_EQ(op.texts(), std::vector<std::string>{kNotResponding});
}

TEST_F(LptProbeTest, ATransferAfterAFailedProbeLooksForTheBoardAgain) {
    port.set_socket(0x378, Socket::kEmpty);
    ASSERT_FALSE(bus.LptProbe());
    op.clear();

    // Still nothing: the transfer is refused with the probe's message.
    EXPECT_FALSE(bus.open_port());
    // open_port probes again and, finding nothing, shows the probe's warning and marks the
    // operation failed, which the probe alone does not.
    EXPECT_EQ(op.texts(), std::vector<std::string>{kNotResponding});
    EXPECT_TRUE(state.operation_failed);

    // The board has been plugged in since.
    op.clear();
    state.operation_failed = false;
    port.set_socket(0x378, Socket::kAdapter);
    // With the adapter now present the repeated probe succeeds without a message and the port is
    // left open.
    EXPECT_TRUE(bus.open_port());
    EXPECT_TRUE(op.shown.empty());
    EXPECT_EQ(bus.base(), 0x378);
    EXPECT_TRUE(bus.port_open());
}

TEST_F(LptProbeTest, APortThatCannotBeOpenedForATransferIsReported) {
    ASSERT_TRUE(bus.LptProbe());
    // The probe found the board at 0x378; the port is refused only afterwards, when the transfer
    // opens it.
    port.set_socket(0x378, Socket::kRefused);
    EXPECT_FALSE(bus.open_port());
    ASSERT_EQ(op.shown.size(), 1u);
    // rfind from position 0 checks that the message starts with this text, with the reason
    // following it.
    EXPECT_EQ(op.shown[0].text.rfind("The parallel port at 0x378 cannot be used: ", 0), 0u);
    EXPECT_EQ(op.shown[0].icon, Icon::Error);
    EXPECT_TRUE(state.operation_failed);
}

}  // namespace
}  // namespace qrv47
