// Writing and reading pager memory over the USB link, and how transfers fail.

#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "usb_link_fixture.h"

namespace qrv47::testing {
namespace {

using sim::UsbBoardFault;

// Fills each byte from its address, so the image is not uniform and a block in the wrong place
// shows.
PagerImage test_image() {
    PagerImage image{};
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>((i * 37 + 11) ^ (i >> 3));
    return image;
}

// Progress after each of the eight 128-byte write blocks: 128, 256, ..., 1024.
std::vector<int> multiples_of_128_up_to_1024() {
    std::vector<int> v;
    for (int cur = 128; cur <= 1024; cur += 128) v.push_back(cur);
    return v;
}

class UsbTransfer : public UsbLinkTest {
protected:
    void SetUp() override {
        // ttyS9 is port 10. find_board clears the logs, so each test sees only its own frames and
        // messages.
        board = &add_board("ttyS9");
        find_board(10);
    }
    Board* board = nullptr;
};

TEST_F(UsbTransfer, WholeImageIsWrittenAndReadBack) {
    const PagerImage image = test_image();
    // kImageUpperBound is the last address: 0 to it inclusive is 1024 bytes, which makes eight
    // frames of 128.
    ASSERT_TRUE(link.UsbWriteBlock(image, 0, kImageUpperBound, 128));
    EXPECT_EQ(board->memory.image(), image);
    // Erased memory reads 0xFF, so 0xFF at 1024 shows nothing was written past the range.
    EXPECT_EQ(board->memory.read(1024), 0xFF) << "nothing beyond the range";
    EXPECT_FALSE(port_open(10));
    EXPECT_TRUE(op.shown.empty());

    ASSERT_EQ(frames.sent.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(frames.sent[i].size(), 145u);
        // Bytes 13 and 14 hold the block's address, high byte first: 0, 128, ..., 896.
        EXPECT_EQ(frames.sent[i][13] << 8 | frames.sent[i][14], static_cast<int>(i * 128));
    }
    EXPECT_EQ(frames.received.size(), 8u);
    EXPECT_EQ(op.progress_maximum, 1007);
    EXPECT_EQ(op.progress_colour, kHighlightColour);
    // The bar starts at 0 and then moves on by one block per frame.
    std::vector<int> progress{0};
    for (int v : multiples_of_128_up_to_1024()) progress.push_back(v);
    EXPECT_EQ(op.progress_values, progress);
    EXPECT_EQ(op.status_texts, std::vector<std::string>{"Writing Now......."});

    op.progress_values.clear();
    ASSERT_TRUE(link.UsbReadBlock(0, kImageUpperBound, 128));
    ASSERT_EQ(state.receive_buffer.size(), 1024u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), state.receive_buffer.begin()));
    // Each request asks for one byte fewer than the one before, so that an answer's length
    // byte tells which request it answers.
    std::vector<int> read_progress;
    // Progress moves through 128, 255, 381, 506, 630, 753, 875 and 996, then to 1024 with the last
    // 28 bytes: nine requests in all.
    for (int cur = 0, n = 128; cur < 1024; --n)
        read_progress.push_back(cur = std::min(cur + n, 1024));
    EXPECT_EQ(op.progress_values, read_progress);
    // 8 write frames plus 9 read requests make 17.
    EXPECT_EQ(frames.sent.size(), 8u + read_progress.size());
    EXPECT_FALSE(port_open(10));
    EXPECT_EQ(state.UsbPort, 10);
    EXPECT_TRUE(op.shown.empty());
}

TEST_F(UsbTransfer, PartialRangesUseAShortLastBlock) {
    const PagerImage image = test_image();
    // 0x100 to 0x1C4 inclusive is 0xC5 = 197 bytes, so it takes a 128-byte block and a 69-byte
    // (0x45) block. The short block's length byte is 69 + 2 and its frame is 69 + 17 bytes.
    ASSERT_TRUE(link.UsbWriteBlock(image, 0x100, 0x1C4, 128));
    ASSERT_EQ(frames.sent.size(), 2u);
    EXPECT_EQ(frames.sent[1].size(), 0x45u + 17);
    EXPECT_EQ(frames.sent[1][12], 0x45 + 2);
    // The bytes just outside the range stay erased.
    EXPECT_EQ(board->memory.read(0x0FF), 0xFF);
    EXPECT_EQ(board->memory.read(0x100), image[0x100]);
    EXPECT_EQ(board->memory.read(0x1C4), image[0x1C4]);
    EXPECT_EQ(board->memory.read(0x1C5), 0xFF);

    // The identity bytes: one short block; the buffer runs from 0, the bar stays alone.
    board->memory = sim::PagerMemory::factory(image);
    op.progress_values.clear();
    ASSERT_TRUE(link.UsbReadBlock(0x3E1, 0x3EE, 128));
    // The receive buffer is indexed by address, so it grows to end + 1 = 0x3EF and holds zero
    // below the start.
    ASSERT_EQ(state.receive_buffer.size(), 0x3EFu);
    EXPECT_EQ(state.receive_buffer[0x3E0], 0);
    EXPECT_TRUE(std::equal(image.begin() + 0x3E1, image.begin() + 0x3EF,
                           state.receive_buffer.begin() + 0x3E1));
    // A single short block moves no progress.
    EXPECT_TRUE(op.progress_values.empty());
    // Byte 15 of a read request is the count: 0x3EE - 0x3E1 + 1 = 14.
    EXPECT_EQ(frames.sent.back()[15], 14);
}

// after_frames is how many frames the board answers before the fault, message is the one box
// expected, and disconnects tells whether the fault is the device going away.
struct FaultCase {
    const char* name;
    UsbBoardFault fault;
    int after_frames;
    bool write;
    const char* message;
    bool disconnects;
};

// Each fault with reads waiting for their answer and with paced reads.
class UsbTransferFault : public UsbTransfer,
                         public ::testing::WithParamInterface<std::tuple<FaultCase, bool>> {};

TEST_P(UsbTransferFault, ReportsClosesAndLeavesThePortAsExpected) {
    const FaultCase& c = std::get<0>(GetParam());
    // The bool parameter runs each case once with paced reads off and once with them on.
    link.set_paced_reads(std::get<1>(GetParam()));
    const PagerImage image = test_image();
    board->sim->inject(c.fault, c.after_frames);
    const bool ok = c.write ? link.UsbWriteBlock(image, 0, kImageUpperBound, 128)
                            : link.UsbReadBlock(0, kImageUpperBound, 128);
    EXPECT_FALSE(ok);
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].text, c.message);
    EXPECT_FALSE(op.shown[0].question);
    EXPECT_FALSE(port_open(10));
    // The failing frame is the last one sent, after the after_frames good ones.
    EXPECT_EQ(frames.sent.size(), static_cast<std::size_t>(c.after_frames + 1))
        << "nothing is retried, nothing sent after the failure";

    if (c.disconnects) {
        EXPECT_EQ(state.UsbPort, -1);
        EXPECT_EQ(state.port_count, 0) << "the vanished port is no longer listed";
        EXPECT_EQ(op.connection_text, "  The Programmed Board Disconnect !");
        EXPECT_EQ(op.connection_colour, kRed);
        EXPECT_EQ(op.pager_menu, false);
        // On a disconnect, the status changes before the message box is shown.
        EXPECT_EQ(op.log, (std::vector<std::string>{"status:   The Programmed Board Disconnect !",
                                                    std::string("message: ") + c.message}));
    } else {
        EXPECT_EQ(state.UsbPort, 10);
        // Without a disconnect, no status text is set and the menu is left alone.
        EXPECT_EQ(op.connection_text, "");
        EXPECT_FALSE(op.pager_menu.has_value());
    }
    if (c.write) {
        // The blocks before the failure stay written; none after it is sent.
        for (int i = 0; i < c.after_frames * 128; ++i) ASSERT_EQ(board->memory.read(i), image[i]);
        // The first byte of the block after the failing one is still erased.
        EXPECT_EQ(board->memory.read((c.after_frames + 1) * 128), 0xFF);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, UsbTransferFault,
    ::testing::Combine(
        ::testing::Values(
            FaultCase{"WriteNoAnswer", UsbBoardFault::NoAnswer, 2, true, "Write error!", false},
            FaultCase{"WrongAck", UsbBoardFault::WrongAcknowledgement, 3, true, "Write error!",
                      false},
            FaultCase{"ShortAck", UsbBoardFault::ShortResponse, 0, true, "Write error!", false},
            FaultCase{"WriteUnplugged", UsbBoardFault::DeviceGone, 3, true, "Write error!", true},
            FaultCase{"ReadNoAnswer", UsbBoardFault::NoAnswer, 1, false, "Read Time Out!", false},
            FaultCase{"ShortReadResponse", UsbBoardFault::ShortResponse, 4, false, "Read Time Out!",
                      false},
            FaultCase{"BadChecksum", UsbBoardFault::BadReadChecksum, 7, false, "Read error!",
                      false},
            FaultCase{"ReadUnplugged", UsbBoardFault::DeviceGone, 5, false, "Read error!", true},
            // An answer sent twice, or one that comes only after the next request, would pair
            // every later request with the answer to the one before it.
            FaultCase{"RepeatedAck", UsbBoardFault::RepeatedAnswer, 2, true, "Write error!", false},
            FaultCase{"LateAck", UsbBoardFault::LateAnswer, 4, true, "Write error!", false},
            FaultCase{"RepeatedReadResponse", UsbBoardFault::RepeatedAnswer, 3, false,
                      "Read error!", false},
            FaultCase{"LateReadResponse", UsbBoardFault::LateAnswer, 2, false, "Read Time Out!",
                      false}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<FaultCase, bool>>& info) {
        // The test name is the case's name, with "Paced" added for the paced run.
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Paced" : "");
    });

TEST_F(UsbTransfer, AnAnswerLeftFromAFailedReadIsNeverTakenForALaterRequest) {
    const PagerImage image = test_image();
    board->memory = sim::PagerMemory::factory(image);
    // The board holds back its answer to the only request, so that read times out.
    board->sim->inject(UsbBoardFault::LateAnswer, 0);
    EXPECT_FALSE(link.UsbReadBlock(0x3E1, 0x3EE, 128));
    // The board comes right again, but the answer it held back goes out with the next one:
    // the next read sees two answers for its request and takes neither.
    board->sim->inject(UsbBoardFault::None);
    // The held-back answer and the new one arrive together, so the link takes neither and reports
    // a read error. The third read then gets the whole image.
    EXPECT_FALSE(link.UsbReadBlock(0, kImageUpperBound, 128));
    EXPECT_EQ(op.texts(), (std::vector<std::string>{"Read Time Out!", "Read error!"}));
    ASSERT_TRUE(link.UsbReadBlock(0, kImageUpperBound, 128));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), state.receive_buffer.begin()));
}

TEST_F(UsbTransfer, PortGoneBeforeTheTransferRunsTheDisconnectHandling) {
    // The board's port leaves the list before the read starts.
    board->sim->unplug();
    EXPECT_FALSE(link.UsbReadBlock(0, kImageUpperBound, 128));
    EXPECT_EQ(op.log, (std::vector<std::string>{"status:   The Programmed Board Disconnect !",
                                                "message: Read error!"}));
    EXPECT_EQ(state.UsbPort, -1);
    // The disconnect is found before any request is sent.
    EXPECT_TRUE(frames.sent.empty());
}

TEST_F(UsbTransfer, UnusableArgumentsAreRefusedWithoutTouchingThePort) {
    const PagerImage image = test_image();
    // An end of 1024 is past the last address. Blocks of 0 and 200 are refused too, and so is a
    // read range whose end lies below its start.
    EXPECT_FALSE(link.UsbWriteBlock(image, 0, 1024, 128));
    EXPECT_FALSE(link.UsbWriteBlock(image, 0, 1023, 0));
    EXPECT_FALSE(link.UsbWriteBlock(image, 0, 1023, 200));
    EXPECT_FALSE(link.UsbReadBlock(10, 9, 128));
    EXPECT_EQ(op.texts(), (std::vector<std::string>{"Write error!", "Write error!", "Write error!",
                                                    "Read error!"}));
    // Each refusal shows its message but sends nothing and keeps the board's port number.
    EXPECT_TRUE(frames.sent.empty());
    EXPECT_EQ(state.UsbPort, 10);
}

}  // namespace
}  // namespace qrv47::testing
