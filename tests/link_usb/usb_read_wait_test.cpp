// How long a read request waits for its answer: only as long as the answer takes, or with
// the fixed pause of paced reads; slow boards, and the 2000 ms time-out, in both modes.

#include <string>
#include <vector>

#include "usb_link_fixture.h"

namespace qrv47::testing {
namespace {

// When each frame crossed the link, on the simulated clock.
class TimedFrames : public UsbTraceObserver {
public:
    explicit TimedFrames(sim::SimClock& clock) : clock_(clock) {}
    void frame_sent(const std::uint8_t*, std::size_t) override {
        sent_ms.push_back(clock_.now_ms());
    }
    void frame_received(const std::uint8_t*, std::size_t) override {
        received_ms.push_back(clock_.now_ms());
    }
    std::vector<double> sent_ms, received_ms;

private:
    sim::SimClock& clock_;
};

struct WaitCase {
    const char* name;
    bool paced;
    int board_delay_ms;  // -1: the board never answers
    bool write;
    // The wait from sending the request to taking the answer (or giving up) lies in
    // [min_ms, min_ms + slack]; one pump of the fixture is 10 ms.
    double min_ms;
    const char* message;  // null: the transfer succeeds
};

constexpr double kSlackMs = 2 * 10 + 1;

class UsbReadWait : public UsbLinkTest, public ::testing::WithParamInterface<WaitCase> {
protected:
    void SetUp() override {
        const WaitCase& c = GetParam();
        sim::UsbBoardOptions options;
        options.answer_delay_ms = std::max(c.board_delay_ms, 0);
        board = &add_board("ttyS9", options);
        find_board(10);
        if (c.board_delay_ms < 0) board->sim->inject(sim::UsbBoardFault::NoAnswer);
        board->memory = sim::PagerMemory::factory(image);
        link.set_paced_reads(c.paced);
        link.set_trace(&timed);
    }

    PagerImage image = [] {
        PagerImage im{};
        for (std::size_t i = 0; i < im.size(); ++i) im[i] = static_cast<std::uint8_t>(i * 13 + 5);
        return im;
    }();
    Board* board = nullptr;
    TimedFrames timed{clock};
};

TEST_P(UsbReadWait, TheAnswerIsTakenAsSoonAsItIsComplete) {
    const WaitCase& c = GetParam();
    // One short block: the identity bytes, or their write.
    const bool ok = c.write ? link.UsbWriteBlock(image, 0x3E1, 0x3EE, 128)
                            : link.UsbReadBlock(0x3E1, 0x3EE, 128);
    ASSERT_EQ(timed.sent_ms.size(), 1u);
    const double waited = (ok ? timed.received_ms.at(0) : clock.now_ms()) - timed.sent_ms[0];
    EXPECT_GE(waited, c.min_ms);
    EXPECT_LE(waited, c.min_ms + kSlackMs);
    EXPECT_FALSE(port_open(10));
    if (c.message == nullptr) {
        EXPECT_TRUE(ok);
        EXPECT_TRUE(op.shown.empty());
        if (!c.write) {
            EXPECT_TRUE(std::equal(image.begin() + 0x3E1, image.begin() + 0x3EF,
                                   state.receive_buffer.begin() + 0x3E1));
        }
    } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(op.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(state.UsbPort, 10) << "a slow board is not a vanished one";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UsbReadWait,
    ::testing::Values(WaitCase{"Prompt", false, 0, false, 0, nullptr},
                      WaitCase{"PromptPaced", true, 0, false, 300, nullptr},
                      WaitCase{"Slow", false, 1000, false, 1000, nullptr},
                      WaitCase{"SlowPaced", true, 1000, false, 1000, nullptr},
                      WaitCase{"Slowest", false, 1900, false, 1900, nullptr},
                      WaitCase{"SlowestPaced", true, 1900, false, 1900, nullptr},
                      WaitCase{"SlowestWrite", false, 1900, true, 1900, nullptr},
                      WaitCase{"SlowestWritePaced", true, 1900, true, 1900, nullptr},
                      WaitCase{"Silent", false, -1, false, 2000, "Read Time Out!"},
                      WaitCase{"SilentPaced", true, -1, false, 300 + 2000, "Read Time Out!"},
                      WaitCase{"SilentWritePaced", true, -1, true, 2000, "Write error!"},
                      // Past the time-out: too late without the pause, just in time after it.
                      WaitCase{"TooSlow", false, 2100, false, 2000, "Read Time Out!"},
                      WaitCase{"TooSlowPaced", true, 2100, false, 2100, nullptr}),
    [](const ::testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

class UsbLateAnswer : public UsbLinkTest {};

TEST_F(UsbLateAnswer, AnAnswerAfterTheTimeOutIsNotTakenForTheNextOne) {
    sim::UsbBoardOptions options;
    options.answer_delay_ms = 2100;
    Board& board = add_board("ttyS9", options);
    find_board(10);
    PagerImage image{};
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i);
    board.memory = sim::PagerMemory::factory(image);

    ASSERT_FALSE(link.UsbReadBlock(0x000, 0x00F, 128));
    EXPECT_EQ(op.texts(), std::vector<std::string>{"Read Time Out!"});
    // The late answer for 0x000 reaches the closed port; the next read must get 0x100.
    clock.advance_ms(200);
    board.sim->pump(5);
    op.shown.clear();
    link.set_paced_reads(true);
    ASSERT_TRUE(link.UsbReadBlock(0x100, 0x10F, 128));
    EXPECT_TRUE(std::equal(image.begin() + 0x100, image.begin() + 0x110,
                           state.receive_buffer.begin() + 0x100));
    EXPECT_TRUE(op.shown.empty());
}

}  // namespace
}  // namespace qrv47::testing
