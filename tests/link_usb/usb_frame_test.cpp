// Frame bytes of the programmer board's protocol.

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "link/usb/usb_frame.h"
#include "link/usb/usb_trace.h"

namespace qrv47::testing {
namespace {

// Turns int literals into bytes, so expected frames can be written as hex lists.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

// The last n bytes of a frame; n = 2 gives the checksum.
std::vector<std::uint8_t> tail(const UsbFrame& frame, std::size_t n) {
    return std::vector<std::uint8_t>(frame.end() - static_cast<long>(n), frame.end());
}

TEST(UsbFrame, FirstWriteBlockOfAnImage) {
    std::vector<std::uint8_t> image(1024);
    std::iota(image.begin(), image.end(), 0);
    // This test shows the layout: 12 head bytes, a length byte, two address bytes high first, the
    // data, then a two-byte checksum high first. So 128 data bytes make 12 + 1 + 2 + 128 + 2 =
    // 145.
    const UsbFrame frame = memory_write_frame(0x0000, image.data(), 128);
    ASSERT_EQ(frame.size(), 145u);
    const std::string head(frame.begin(), frame.begin() + 12);
    EXPECT_EQ(head, "MorvaneTek3S");
    // The length byte counts the address with the data: 128 + 2 = 0x82.
    EXPECT_EQ(frame[12], 0x82);
    EXPECT_EQ(frame[13], 0x00);
    EXPECT_EQ(frame[14], 0x00);
    EXPECT_TRUE(std::equal(image.begin(), image.begin() + 128, frame.begin() + 15));
    // 0x33 + 0x53 + 0x82 + 0 + 0 + (0 + 1 + ... + 127) = 0x0108 + 0x1FC0
    EXPECT_EQ(tail(frame, 2), bytes({0x20, 0xC8}));
}

TEST(UsbFrame, ShortLastBlockCarriesItsOwnLength) {
    const std::uint8_t data[5] = {1, 2, 3, 4, 5};
    // 5 data bytes at 0x03FB give a length of 5 + 2 = 7 and a frame of 12 + 3 + 5 + 2 = 22 bytes.
    const UsbFrame frame = memory_write_frame(0x03FB, data, 5);
    ASSERT_EQ(frame.size(), 22u);
    EXPECT_EQ(frame[12], 7);
    EXPECT_EQ(frame[13], 0x03);
    EXPECT_EQ(frame[14], 0xFB);
    // The sum starts at the two head bytes after the ten-byte tag ('3' = 0x33, 'S' = 0x53) and
    // runs to the end of the data. The 15 is 1 + 2 + 3 + 4 + 5.
    const unsigned sum = 0x33 + 0x53 + 7 + 0x03 + 0xFB + 15;
    EXPECT_EQ(tail(frame, 2), bytes({static_cast<int>(sum >> 8), static_cast<int>(sum & 0xFF)}));
}

TEST(UsbFrame, ReadRequestAndProbe) {
    // A read request carries the address and the byte count instead of data, so its length byte is
    // 3. Its checksum is 0x33 + 0x52 + 3 + 0x00 + 0x80 + 0x80 = 0x0188.
    const UsbFrame read = memory_read_request(0x0080, 128);
    ASSERT_EQ(read.size(), 18u);
    EXPECT_EQ(std::string(read.begin(), read.begin() + 12), "MorvaneTek3R");
    EXPECT_EQ(tail(read, 6), bytes({0x03, 0x00, 0x80, 0x80, 0x01, 0x88}));

    // The probe has the same shape with unit '5', a zero address and a zero count: 0x35 + 0x52 + 3
    // = 0x8A.
    const UsbFrame probe = board_probe_frame();
    ASSERT_EQ(probe.size(), 18u);
    EXPECT_EQ(std::string(probe.begin(), probe.begin() + 12), "MorvaneTek5R");
    EXPECT_EQ(tail(probe, 6), bytes({0x03, 0x00, 0x00, 0x00, 0x00, 0x8A}));
}

TEST(UsbFrame, WriteAcknowledgementMustMatchExactly) {
    // The acknowledgement is the tag, '3', 'S', length 1, payload 0x06 and the checksum 0x33 +
    // 0x53 + 1 + 6 = 0x008D, 16 bytes in all.
    UsbFrame ack(kMakerTag.begin(), kMakerTag.end());
    for (int b : {0x33, 0x53, 0x01, 0x06, 0x00, 0x8D}) ack.push_back(static_cast<std::uint8_t>(b));
    EXPECT_EQ(write_acknowledgement(), ack);
    EXPECT_TRUE(is_write_acknowledgement(ack.data(), ack.size()));
    // The first 15 bytes match yet are refused, so the length must be exact.
    EXPECT_FALSE(is_write_acknowledgement(ack.data(), 15));
    for (std::size_t i = 0; i < ack.size(); ++i) {
        UsbFrame bad = ack;
        bad[i] ^= 0x01;
        EXPECT_FALSE(is_write_acknowledgement(bad.data(), bad.size())) << "byte " << i;
    }
}

TEST(UsbFrame, ReadResponseMustCarryItsHeadLengthAndChecksum) {
    const std::vector<std::uint8_t> data{0xDE, 0xAD, 0xBE, 0xEF};
    // A response has no address: 10 tag bytes, unit, command, length, 4 data bytes and 2 checksum
    // bytes, 19 in all, with the checksum at 17 and 18.
    const UsbFrame response = build_frame(kUnitPager, kCommandRead, data);
    ASSERT_EQ(response.size(), read_response_size(4));
    EXPECT_TRUE(is_read_response(response.data(), 4));

    // Each spoiled byte with the checksum made to fit, so only the head can refuse it; then
    // a spoiled byte with the checksum left alone.
    struct Spoil {
        const char* what;
        std::size_t at;
        bool fit_checksum;
    };
    const Spoil spoils[] = {
        {"tag", 0, false},
        {"tag", 9, false},
        {"unit", 10, true},
        {"command", 11, true},
        {"length", 12, true},
        {"data", 14, false},
        {"checksum high", 17, false},
        {"checksum low", 18, false},
    };
    for (const Spoil& s : spoils) {
        UsbFrame bad = response;
        bad[s.at] += 1;
        // Adding one to the low checksum byte makes up for the one added to a summed head byte, so
        // only the check of that head byte can refuse the frame.
        if (s.fit_checksum) bad[18] += 1;
        EXPECT_FALSE(is_read_response(bad.data(), 4)) << s.what << " at " << s.at;
    }
    // The answer to a request for another length, whole and well formed, is not this one's.
    const UsbFrame longer = build_frame(kUnitPager, kCommandRead, {1, 2, 3, 4, 5});
    // Its length byte says 5 where 4 was asked for, so the frame is refused though its checksum
    // fits.
    EXPECT_FALSE(is_read_response(longer.data(), 4));
}

TEST(UsbFrame, ReadRequestsOfATransferAskForLengthsNoNeighbourShares) {
    struct Case {
        int count, block;
        std::vector<int> lengths;
    };
    // Lengths fall by one from the block size, and the last request takes what is left. 128 down
    // to 121 covers 996 bytes and leaves 28. Ten bytes in blocks of 3 go 3, 2, 1, start again at
    // 3, then take the 1 left.
    const Case cases[] = {
        {1024, 128, {128, 127, 126, 125, 124, 123, 122, 121, 28}},
        {14, 128, {14}},
        {1, 1, {1}},
        {3, 1, {1, 1, 1}},  // one byte a request leaves no choice
        {10, 3, {3, 2, 1, 3, 1}},
        {996, 128, {128, 127, 126, 125, 124, 123, 122, 121}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read_request_lengths(c.count, c.block), c.lengths) << c.count << "/" << c.block;
}

TEST(UsbFrame, ProbeAnswerNeedsTagHeadAndChecksum) {
    const UsbFrame answer = build_frame(kUnitBoard, kCommandRead, {0x12, 0x34});
    ASSERT_EQ(answer.size(), kProbeAnswerSize);
    EXPECT_TRUE(is_probe_answer(answer.data()));
    for (std::size_t i = 0; i < answer.size(); ++i) {
        // Bytes 13 and 14 are the payload and are skipped here.
        if (i == 13 || i == 14) continue;  // the payload is not interpreted...
        UsbFrame bad = answer;
        bad[i] ^= 0x01;
        EXPECT_FALSE(is_probe_answer(bad.data())) << "byte " << i;
    }
    UsbFrame other_payload = build_frame(kUnitBoard, kCommandRead, {0xFF, 0x00});
    // The builder sums 0xFF + 0x00 here instead of 0x12 + 0x34, so any payload passes once the
    // checksum is built over it.
    EXPECT_TRUE(is_probe_answer(other_payload.data()));  // ...but it is summed
}

TEST(UsbTrace, FormatsTimeDirectionAndBytes) {
    const std::uint8_t b[] = {0x4D, 0x0A, 0xFF};
    // 12345 ms prints as 12.345 seconds, right-aligned in ten columns. true marks a sent frame
    // with '>', and false marks a received one with '<'.
    EXPECT_EQ(format_trace_line(12345, true, b, 3), "    12.345 > 4D 0A FF");
    EXPECT_EQ(format_trace_line(7, false, b, 1), "     0.007 < 4D");
}

}  // namespace
}  // namespace qrv47::testing
