// The page steps the whole-image write, read and verify are built from, against the
// simulated EEPROM.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include "image/pager_image.h"
#include "lpt_fixture.h"

namespace qrv47 {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kPage = LptBus::kPageSize;

PagerImage patterned_image() {
    PagerImage image{};
    // Different in every page and every 256-byte block, so a byte landing in the wrong page
    // or block shows.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8) * 31 + 3);
    return image;
}

class LptImageTransfer : public LptFixture {
  protected:
    // The write as the programming dialog does it: page by page, the write cycle awaited
    // after each page.
    void write_image(const PagerImage& image) {
        for (int a = 0; a < static_cast<int>(image.size()); a += kPage) {
            if (a != 0) bus.finish_page_write();
            ASSERT_EQ(bus.write_page(a, &image[a], kPage), PageWriteResult::kWritten) << a;
        }
        bus.finish_page_write();
    }
};

TEST_F(LptImageTransfer, AWholeImageWrittenPageByPageReadsBackIdentical) {
    const PagerImage image = patterned_image();
    open_bus();

    write_image(image);

    EXPECT_EQ(pager.memory().image(), image);
    EXPECT_EQ(pager.memory().read(0x400), 0xFF) << "nothing beyond the image";
    EXPECT_EQ(pager.log.write_cycles, 64);
    EXPECT_EQ(pager.log.busy_refusals, 0) << "the 10 ms pause outlasts the write cycle";
    EXPECT_EQ(clock.sleeps, 64u);
    const std::set<std::uint8_t> write_selects(pager.log.selects.begin(), pager.log.selects.end());
    EXPECT_EQ(write_selects, (std::set<std::uint8_t>{0xA0, 0xA2, 0xA4, 0xA6}));

    // Read back page by page, each page addressed afresh after a repeated START.
    forget_traffic();
    PagerImage read{};
    for (int a = 0; a < static_cast<int>(read.size()); a += kPage)
        ASSERT_TRUE(bus.read_page(a, &read[a], kPage)) << a;
    bus.LptStop();
    EXPECT_EQ(read, image);
    EXPECT_EQ(pager.log.stops, 1);
    EXPECT_EQ(pager.log.starts, 2 * 64);

    // And the verify: addressed once, read straight through all four blocks.
    forget_traffic();
    std::vector<int> progress;
    const VerifyResult verified = bus.verify_sequential(
        0, image.data(), static_cast<int>(image.size()), [&](int a) { progress.push_back(a); });
    EXPECT_EQ(verified.outcome, VerifyResult::Outcome::kMatch);
    EXPECT_EQ(pager.log.selects, (Bytes{0xA0, 0xA1}));
    EXPECT_EQ(pager.log.sent.size(), image.size());
    ASSERT_EQ(progress.size(), 64u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 1008);
    EXPECT_TRUE(op.shown.empty());
    EXPECT_FALSE(state.operation_failed);
}

TEST_F(LptImageTransfer, VerifyStopsAtTheFirstDifferenceAfterOneMoreByte) {
    const PagerImage image = patterned_image();
    pager.memory() = sim::PagerMemory::factory(image);
    pager.faults.flip_read_at = 0x2A5;
    pager.faults.flip_mask = 0x10;
    open_bus();

    const VerifyResult result =
        bus.verify_sequential(0, image.data(), static_cast<int>(image.size()));

    EXPECT_EQ(result.outcome, VerifyResult::Outcome::kMismatch);
    EXPECT_EQ(result.address, 0x2A5);
    EXPECT_EQ(result.expected, image[0x2A5]);
    EXPECT_EQ(result.actual, image[0x2A5] ^ 0x10);
    EXPECT_EQ(pager.log.sent.size(), 0x2A5u + 2) << "one more byte, then not-acknowledge";
    EXPECT_EQ(pager.log.stops, 1);
    EXPECT_EQ(bus.data_shadow(), 0xFC);
}

TEST_F(LptImageTransfer, ADeviceStillWritingRefusesItsSelectUntilTheCycleEnds) {
    const PagerImage image = patterned_image();
    open_bus();
    ASSERT_EQ(bus.write_page(0x000, &image[0], kPage), PageWriteResult::kWritten);
    bus.LptStop();  // the cycle starts; no pause this time
    const double stopped = clock.now_ms();

    EXPECT_TRUE(bus.poll_write_select(0x010));
    EXPECT_GT(pager.log.busy_refusals, 0);
    EXPECT_GE(clock.now_ms() - stopped, 5.0);
    EXPECT_LT(clock.now_ms() - stopped, 6.0);
}

TEST_F(LptImageTransfer, ADeviceThatNeverAnswersIsPolledForHalfASecond) {
    const PagerImage image = patterned_image();
    pager.faults.never_ack = true;
    open_bus();
    const double t0 = clock.now_ms();

    EXPECT_EQ(bus.write_page(0x000, &image[0], kPage), PageWriteResult::kSelectNotAcked);

    EXPECT_GE(clock.now_ms() - t0, 500.0);
    EXPECT_LT(clock.now_ms() - t0, 502.0);
    EXPECT_EQ(pager.log.starts, static_cast<int>(pager.log.selects.size()))
        << "a START before every attempt";
    EXPECT_TRUE(op.shown.empty()) << "the write's own message belongs to its caller";
}

TEST_F(LptImageTransfer, ARefusedDataByteFailsThePageAndWritesNothingOfIt) {
    const PagerImage image = patterned_image();
    pager.faults.nack_write_at = 0x123;
    open_bus();

    EXPECT_EQ(bus.write_page(0x120, &image[0x120], kPage), PageWriteResult::kDataNotAcked);
    bus.finish_page_write();

    for (int a = 0x120; a < 0x130; ++a) EXPECT_EQ(pager.memory().read(a), 0xFF) << a;
    EXPECT_EQ(pager.log.write_cycles, 0);
}

TEST_F(LptImageTransfer, PageBufferWrapsInsideItsPage) {
    open_bus();
    // Start two bytes before the end of page 0 and send four: the last two wrap to its start.
    bus.LptStart();
    ASSERT_TRUE(bus.LptSendByte(0xA0));
    ASSERT_TRUE(bus.LptSendByte(0x0E));
    for (std::uint8_t b : {0x11, 0x22, 0x33, 0x44}) ASSERT_TRUE(bus.LptSendByte(b));
    bus.finish_page_write();

    EXPECT_EQ(pager.memory().read(0x0E), 0x11);
    EXPECT_EQ(pager.memory().read(0x0F), 0x22);
    EXPECT_EQ(pager.memory().read(0x00), 0x33);
    EXPECT_EQ(pager.memory().read(0x01), 0x44);
    EXPECT_EQ(pager.memory().read(0x10), 0xFF);

    // The bus step refuses such a range instead of letting the device wrap it.
    forget_traffic();
    const Bytes three{1, 2, 3};
    EXPECT_EQ(bus.write_page(0x0E, three.data(), 3), PageWriteResult::kCrossesPage);
    EXPECT_TRUE(port.accesses.empty());
}

TEST_F(LptImageTransfer, SequentialReadRollsOverFromTheLastAddressToTheFirst) {
    pager.memory().write(0x7FF, 0xAB);
    pager.memory().write(0x000, 0xCD);
    open_bus();
    Bytes read(2);
    ASSERT_TRUE(bus.read_page(0x7FF, read.data(), 2));
    bus.LptStop();
    EXPECT_EQ(read, (Bytes{0xAB, 0xCD}));
}

}  // namespace
}  // namespace qrv47
