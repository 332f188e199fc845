/*
 * Drives LptBus against the simulated parallel adapter and its two-wire EEPROM, checking the exact
 * register accesses, wait counts and device-side log that each bus primitive produces. Each
 * fixture test first calls open_bus, which clears the probe's traffic, so the expected access
 * lists begin at the primitive under test. In the data-register values seen here, a set bit 1
 * pulls the data line low and a set bit 0 holds the clock low, so 0xFC leaves both lines released.
 */
#include "link/lpt/lpt_bus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "lpt_fixture.h"

namespace qrv47 {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Access = sim::SimLptPort::Access;

// Builds the expected record of one data-register write at the first candidate base, 0x378.
Access w(std::uint8_t value) {
    return {Access::Kind::kWriteData, 0x378, value};
}
// Builds the expected record of one status-register read; the status register sits one above the
// base.
Access status(std::uint8_t value) {
    return {Access::Kind::kReadStatus, 0x379, value};
}

// The value a status read returns when nobody pulls the data line low, so an acknowledge check
// sees a high line.
constexpr std::uint8_t kStatusHigh = sim::SimLptPort::kOtherStatusBits;

struct SelectCase {
    int address;
    std::uint8_t select;
    std::uint8_t word;
};

// Worked example: 0x2A5 has bits ten to eight equal to 2, shifted up one place to 0x04 and merged
// into 0xA0, giving 0xA4; 0x7FF gives 7 shifted to 0x0E, so 0xAE. The low eight bits travel
// separately as the word address.
TEST(LptSelectByte, CarriesAddressBitsTenToEightAboveTheWordAddress) {
    for (const SelectCase c : {SelectCase{0x2A5, 0xA4, 0xA5}, SelectCase{0x0E9, 0xA0, 0xE9},
                               SelectCase{0x100, 0xA2, 0x00}, SelectCase{0x7FF, 0xAE, 0xFF}}) {
        EXPECT_EQ(LptBus::LptSelectByte(c.address), c.select) << std::hex << c.address;
        EXPECT_EQ(c.address & 0xFF, c.word);
    }
}

using LptBusTest = LptFixture;

TEST_F(LptBusTest, StartAndStopWriteTheThreeRegisterValuesWithAWaitEach) {
    open_bus();
    const std::uint64_t before = delay.delays();
    bus.LptStart();
    EXPECT_EQ(writes(), (Bytes{0xFC, 0xFE, 0xFF}));
    // data_shadow holds the last value written to the data register.
    EXPECT_EQ(bus.data_shadow(), 0xFF);
    EXPECT_EQ(pager.log.starts, 1);

    port.accesses.clear();
    bus.LptStop();
    EXPECT_EQ(writes(), (Bytes{0xFF, 0xFE, 0xFC}));
    EXPECT_EQ(bus.data_shadow(), 0xFC);
    EXPECT_EQ(pager.log.stops, 1);
    // Start and stop each write three register values and wait once after each, hence six waits in
    // all.
    EXPECT_EQ(delay.delays() - before, 6u);
}

TEST_F(LptBusTest, Sending0x80ReleasesDataForTheFirstBitAndPullsItLowForTheRest) {
    open_bus();
    bus.LptStart();
    port.accesses.clear();
    const std::uint64_t before = delay.delays();

    const bool acked = bus.LptSendByte(0x80);

    // Each bit takes three writes: set the data line, pulse the clock high, take it low again; a 1
    // bit leaves data released (bit 1 clear), a 0 bit pulls it low.
    std::vector<Access> expected{w(0xFD), w(0xFC), w(0xFD)};  // bit 7: released, clocked
    for (int bit = 6; bit >= 0; --bit) {
        expected.insert(expected.end(), {w(0xFF), w(0xFE), w(0xFF)});  // data low, clocked
    }
    // Ninth clock: release, clock high, read the line, clock low.  0x80 is no select byte
    // of this device, so nobody pulls the line down.
    expected.insert(expected.end(), {w(0xFD), w(0xFC), status(kStatusHigh), w(0xFD)});
    EXPECT_EQ(port.accesses, expected);
    EXPECT_FALSE(acked);
    // Nine clocks of three data writes each make 27 writes with one wait per write; the status
    // read adds no wait.
    EXPECT_EQ(delay.delays() - before, 27u);
}

TEST_F(LptBusTest, RandomReadSendsSelectWordRepeatedStartAndReadSelect) {
    // The same word address in three different blocks, so only the select byte's block bits decide
    // which value comes back.
    pager.memory().write(0x0A5, 0x11);
    pager.memory().write(0x1A5, 0x22);
    pager.memory().write(0x2A5, 0x5A);
    open_bus();

    EXPECT_EQ(bus.LptReadByte(0x2A5), 0x5A);

    // The write select 0xA4 addresses block 2; after the repeated start, 0xA5 is the same select
    // with bit 0 set, asking to read.
    EXPECT_EQ(pager.log.selects, (Bytes{0xA4, 0xA5}));
    ASSERT_EQ(pager.log.received.size(), 3u);
    EXPECT_EQ(pager.log.received[1].byte, 0xA5);  // the word address
    EXPECT_EQ(pager.log.starts, 2);
    EXPECT_EQ(pager.log.stops, 1);
    // After the final stop both lines are released again.
    EXPECT_EQ(bus.data_shadow(), 0xFC);
    EXPECT_TRUE(op.shown.empty());
    EXPECT_FALSE(state.operation_failed);
}

struct AckCase {
    const char* name;
    bool never_ack;
    // The select send, counted from one, on which the simulated pager first acknowledges.
    int ack_from_select;
    bool read;
    // START conditions the pager should log: one before each select attempt, plus the repeated
    // start when addressing succeeded.
    int starts;
};

class LptReadByteAddressing : public LptFixture, public ::testing::WithParamInterface<AckCase> {};

TEST_P(LptReadByteAddressing, GivesUpAfterExactlyTenSelectSends) {
    const AckCase c = GetParam();
    pager.memory().write(0x0E9, 0x37);
    pager.faults.never_ack = c.never_ack;
    pager.faults.ack_from_select = c.ack_from_select;
    open_bus();
    const double t0 = clock.now_ms();

    const std::uint8_t value = bus.LptReadByte(0x0E9);

    EXPECT_EQ(pager.log.starts, c.starts);
    if (c.read) {
        EXPECT_EQ(value, 0x37);
        // Ten write selects, the tenth acknowledged, then the read select after the repeated
        // start.
        Bytes selects(10, 0xA0);
        selects.push_back(0xA1);
        EXPECT_EQ(pager.log.selects, selects);
        EXPECT_TRUE(op.shown.empty());
        EXPECT_FALSE(state.operation_failed);
    } else {
        // A failed read returns 0 and reports through the operator with no icon, also setting
        // operation_failed.
        EXPECT_EQ(value, 0);
        EXPECT_EQ(pager.log.selects, Bytes(10, 0xA0));
        ASSERT_EQ(op.texts(), std::vector<std::string>{"Read error!"});
        EXPECT_EQ(op.shown[0].icon, Icon::None);
        EXPECT_TRUE(state.operation_failed);
        // The lines are left with data low and clock released, after the 100 ms pause.
        EXPECT_EQ(writes().back(), 0xFE);
        EXPECT_EQ(bus.data_shadow(), 0xFE);
        EXPECT_GE(clock.now_ms() - t0, 100.0);
    }
}

// Acknowledging on the tenth send still reads; the eleventh is past the limit and fails exactly
// like a pager that never answers.
INSTANTIATE_TEST_SUITE_P(
    Devices, LptReadByteAddressing,
    ::testing::Values(AckCase{"AnswersOnTheTenthSend", false, 10, true, 11},
                      AckCase{"AnswersOnTheEleventhSend", false, 11, false, 10},
                      AckCase{"NeverAnswers", true, 1, false, 10}),
    [](const ::testing::TestParamInfo<AckCase>& info) { return std::string(info.param.name); });

TEST_F(LptBusTest, ReceiveWithAcknowledgeLeavesDataLowAndTheNextReceiveReleasesIt) {
    pager.memory().write(0x010, 0xC3);
    pager.memory().write(0x011, 0x3C);
    open_bus();
    // Addresses the bus for reading at 0x010, so the two receives below read 0x010 and then the
    // following address 0x011.
    ASSERT_TRUE(bus.address_for_read(0x010));

    // false asks for an acknowledge after the byte, which leaves the data line driven low; true
    // sends a not-acknowledge instead.
    EXPECT_EQ(bus.LptReceiveByte(false), 0xC3);
    EXPECT_EQ(writes().back(), 0xFF) << "data driven low, clock low";

    port.accesses.clear();
    const std::uint64_t before = delay.delays();
    EXPECT_EQ(bus.LptReceiveByte(true), 0x3C);

    Bytes expected{0xFD};  // release the data line before the first clock
    for (int i = 0; i < 8; ++i) expected.insert(expected.end(), {0xFC, 0xFD});
    expected.insert(expected.end(), {0xFD, 0xFC, 0xFD});  // not-acknowledge clock
    EXPECT_EQ(writes(), expected);
    EXPECT_EQ(delay.delays() - before, 19u);
    // sent logs the bytes the pager put on the line for the bus to receive.
    EXPECT_EQ(pager.log.sent, (Bytes{0xC3, 0x3C}));
}

TEST_F(LptBusTest, TraceSeesStartsBytesWithTheirAcknowledgesAndStop) {
    pager.memory().write(0x0E9, 0x42);
    open_bus();
    std::vector<LptTraceEvent> events;
    bus.set_trace([&events](const LptTraceEvent& e) { events.push_back(e); });

    (void)bus.LptReadByte(0x0E9);

    using K = LptTraceEvent::Kind;
    // Each select and the word address is acknowledged; the single received byte is followed by a
    // not-acknowledge, so its ack is false, before the stop.
    const std::vector<std::tuple<K, int, bool>> expected{
        {K::kStart, 0, false}, {K::kSent, 0xA0, true}, {K::kSent, 0xE9, true},
        {K::kStart, 0, false}, {K::kSent, 0xA1, true}, {K::kReceived, 0x42, false},
        {K::kStop, 0, false}};
    std::vector<std::tuple<K, int, bool>> seen;
    for (const LptTraceEvent& e : events) seen.emplace_back(e.kind, e.byte, e.ack);
    EXPECT_EQ(seen, expected);
}

TEST_F(LptBusTest, PortFailureIsReportedOnceAndFailsTheTransfer) {
    open_bus();
    // Zero makes the very first port access fail.
    port.accesses_until_failure = 0;

    EXPECT_EQ(bus.LptReadByte(0x000), 0);

    // One failure yields exactly two messages: the port error with the Error icon, then the
    // transfer's own read error.
    ASSERT_EQ(op.shown.size(), 2u);
    EXPECT_NE(op.shown[0].text.find("Parallel port error: "), std::string::npos);
    EXPECT_NE(op.shown[0].text.find("stopped answering"), std::string::npos);
    EXPECT_EQ(op.shown[0].icon, Icon::Error);
    EXPECT_EQ(op.shown[1].text, "Read error!");
    EXPECT_TRUE(state.operation_failed);
    EXPECT_FALSE(bus.port_fault().is_ok());

    // A new transfer starts afresh once the port works again.
    port.accesses_until_failure.reset();
    // Closing and reopening the port clears the recorded port fault.
    bus.close_port();
    ASSERT_TRUE(bus.open_port());
    EXPECT_TRUE(bus.port_fault().is_ok());
}

TEST_F(LptBusTest, PrimitivesWithoutAnOpenPortReportIt) {
    // The probe succeeds but releases the port again, so a primitive called now finds it closed.
    ASSERT_TRUE(bus.LptProbe());
    EXPECT_FALSE(bus.port_open());
    (void)bus.LptSendByte(0xA0);
    ASSERT_FALSE(op.shown.empty());
    EXPECT_NE(op.shown[0].text.find("not open"), std::string::npos);
    EXPECT_TRUE(state.operation_failed);
}

}  // namespace
}  // namespace qrv47
