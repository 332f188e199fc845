// A transfer over a link whose board is not set up fails with the link's own message, sends
// nothing and leaves the editor's image and the image handed to it as they were.

#include <gtest/gtest.h>

#include <string>

#include "common/transfer_state.h"
#include "image/pager_image.h"
#include "programming/operations.h"
#include "scripted_operator.h"

namespace qrv47::testing {
namespace {

// Stands in for the editor: each callback that could change the editor's state increments
// `changes`, so a count of zero shows a failed transfer touched none of them.
class PlainHost : public ProgrammingHost {
public:
    PagerImage& edited_image() override { return image; }
    bool gp_band_selected() const override { return false; }
    bool slider_changed() const override { return false; }
    void take_pager_contrast(std::uint8_t) override { ++changes; }
    void note_pager_contrast(std::uint8_t) override { ++changes; }
    void redraw() override {}
    void apply_band_of_image() override { ++changes; }

    PagerImage image{};
    int changes = 0;
};

// The four programming calls a case can make, each over addresses 0 through 0x3FF.
enum class Transfer { Write, Read, Verify, ReadRaw };

struct AbsentCase {
    LinkType link;
    Transfer transfer;
    const char* message;
};

class AbsentLink : public ::testing::TestWithParam<AbsentCase> {};

// The link named by the case has no board set up, so the call must stop before any byte moves.
TEST_P(AbsentLink, FailsWithTheLinksMessageAndChangesNothing) {
    const AbsentCase& c = GetParam();
    PlainHost host;
    host.image.fill(0x5A);
    ScriptedOperator op;
    TransferState state;
    ProgrammingOperations ops(c.link, host, op, state, nullptr, nullptr, nullptr);

    // Both the host's image and the one handed in are filled with 0x5A, so any byte a transfer
    // stored would show as a difference from `untouched`.
    PagerImage given{};
    given.fill(0x5A);
    // Only read_raw returns a result, so raw_ok starts true and is checked for ReadRaw alone; the
    // other calls report through `state` and the operator.
    bool raw_ok = true;
    switch (c.transfer) {
        case Transfer::Write:
            ops.tbl_writeall(given, 0, 0x3FF);
            break;
        case Transfer::Read:
            ops.tbl_readall(0, 0x3FF);
            break;
        case Transfer::Verify:
            ops.tbl_verify(given, 0, 0x3FF);
            break;
        case Transfer::ReadRaw:
            raw_ok = ops.read_raw(given, 0, 0x3FF);
            break;
    }

    if (c.transfer == Transfer::ReadRaw) EXPECT_FALSE(raw_ok);
    EXPECT_TRUE(state.operation_failed);
    // Exactly one box: a second message, such as a follow-on error after the link's own, fails
    // here.
    ASSERT_EQ(op.shown.size(), 1u);
    EXPECT_EQ(op.shown[0].text, c.message);
    EXPECT_EQ(op.shown[0].icon, Icon::Error);
    // Neither fact may be set, since nothing was sent to a pager.
    EXPECT_FALSE(ops.last_facts().write_began);
    EXPECT_FALSE(ops.last_facts().verified);
    EXPECT_EQ(host.changes, 0);
    PagerImage untouched{};
    untouched.fill(0x5A);
    EXPECT_EQ(host.image, untouched);
    if (c.transfer != Transfer::Write) EXPECT_EQ(given, untouched);
}

// Matched exactly against the shown text, so any change in wording fails every case of that link.
constexpr const char* kNoLpt = "No parallel-port programmer is set up.";
constexpr const char* kNoUsb = "No USB programmer is set up.";

// Eight cases: each of the four transfers on the parallel port and on USB.
INSTANTIATE_TEST_SUITE_P(BothLinks, AbsentLink,
                         ::testing::Values(AbsentCase{LinkType::Lpt, Transfer::Write, kNoLpt},
                                           AbsentCase{LinkType::Lpt, Transfer::Read, kNoLpt},
                                           AbsentCase{LinkType::Lpt, Transfer::Verify, kNoLpt},
                                           AbsentCase{LinkType::Lpt, Transfer::ReadRaw, kNoLpt},
                                           AbsentCase{LinkType::Usb, Transfer::Write, kNoUsb},
                                           AbsentCase{LinkType::Usb, Transfer::Read, kNoUsb},
                                           AbsentCase{LinkType::Usb, Transfer::Verify, kNoUsb},
                                           AbsentCase{LinkType::Usb, Transfer::ReadRaw, kNoUsb}));

}  // namespace
}  // namespace qrv47::testing
