// Every fault the simulated programmers can inject, against every Pager command, on both
// links: the exact messages, a failed outcome, the editor's image exactly as it was, and an
// end within the command's time-out.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "station_fixture.h"

namespace qrv47::testing {
namespace {

enum class Command { Write, Read, Verify };

enum class Fault {
    SilentBoard,           // nothing answers from the start
    NoAcknowledge,         // the pager stops answering part-way
    NakMidPage,            // one data byte of a write is refused
    BadChecksum,           // read responses fail their checksum
    ShortFrame,            // answers lose their last byte
    MissingTagByte,        // answers lose their first byte
    UnpluggedMidTransfer,  // the port or device vanishes part-way
    FlippedBit,            // one byte reads back wrong, the memory itself is right
    RepeatedAnswer,        // the board sends an answer twice
    LateAnswer,            // an answer comes only after the next request
    OtherAddress,          // read answers carry another address's bytes, well framed
};

struct FaultCase {
    LinkType link;
    Fault fault;
    Command command;
    std::vector<std::string> messages;
    bool paced_reads = false;  // USB: the fixed pause after each read request
};

LinkType link_of(const FaultCase& c) {
    return c.link;
}

const char* const kPortGone = "Parallel port error: the port at 0x378 stopped answering";

// Frames the USB commands exchange before the part the faults aim at: a write asks three
// one-block questions first (identity, contrast, variant) and is followed by its verify of
// eight blocks; a read asks for the identity first.
constexpr int kUsbCheckFrames = 3;
constexpr int kUsbImageBlocks = 8;
// Select bytes the parallel-port checks send: two for each of the 16 bytes read one at a time.
constexpr int kLptCheckSelects = 32;
// The longest wait of either link: the USB answer time-out (after the 300 ms pause of paced
// reads), and the parallel port's 500 ms select polling with its 100 ms pause after a failed
// read.
constexpr double kUsbAnswerTimeOutMs = 2000;
constexpr double kUsbReadPauseMs = 300;
constexpr double kLptLongestWaitMs = 500 + 100;

// Faults aimed at the middle of the image transfer.  A parallel-port verify addresses the
// memory once, at its start, so a pager that stops answering stops it there.
bool part_way(const FaultCase& c) {
    switch (c.fault) {
        case Fault::SilentBoard:
        case Fault::FlippedBit:
            return false;
        case Fault::NoAcknowledge:
            return !(c.link == LinkType::Lpt && c.command == Command::Verify);
        default:
            return true;
    }
}

class FaultMatrix : public StationFixture<FaultCase> {
protected:
    void run(Command command) {
        switch (command) {
            case Command::Write:
                return ed->pager_write();
            case Command::Read:
                return ed->pager_read();
            case Command::Verify:
                return ed->pager_verify();
        }
    }

    // The USB frame from which a fault starts: two blocks into the command's image transfer.
    int usb_frames_before_fault(Command command) const {
        switch (command) {
            case Command::Write:
                return kUsbCheckFrames + 2;
            case Command::Read:
                return 1 + 2;
            case Command::Verify:
                return 2;
        }
        return 0;
    }

    void inject(const FaultCase& c) {
        if (lpt()) return inject_lpt(c);
        const int after = usb_frames_before_fault(c.command);
        switch (c.fault) {
            case Fault::SilentBoard:
                return board->inject(sim::UsbBoardFault::NoAnswer, 0);
            case Fault::NoAcknowledge:
                return board->inject(sim::UsbBoardFault::NoAnswer, after);
            case Fault::NakMidPage:
                return board->inject(sim::UsbBoardFault::WrongAcknowledgement, after);
            case Fault::BadChecksum:
                // A write's own blocks carry no checksum back: spoil its verify instead.
                return board->inject(sim::UsbBoardFault::BadReadChecksum,
                                     c.command == Command::Write ? after + kUsbImageBlocks : after);
            case Fault::ShortFrame:
                return board->inject(sim::UsbBoardFault::ShortResponse, after);
            case Fault::MissingTagByte:
                return board->inject(sim::UsbBoardFault::MissingTagByte, after);
            case Fault::UnpluggedMidTransfer:
                return board->inject(sim::UsbBoardFault::DeviceGone, after);
            case Fault::FlippedBit:
                return board->inject(sim::UsbBoardFault::FlippedReadBit, 0);
            case Fault::RepeatedAnswer:
                return board->inject(sim::UsbBoardFault::RepeatedAnswer, after);
            case Fault::LateAnswer:
                return board->inject(sim::UsbBoardFault::LateAnswer, after);
            case Fault::OtherAddress:
                // A write's acknowledgements carry no address: spoil its verify instead.
                return board->inject(sim::UsbBoardFault::OtherAddressAnswer,
                                     c.command == Command::Write ? after + kUsbImageBlocks : after);
        }
    }

    void inject_lpt(const FaultCase& c) {
        sim::EepromFaults& faults = port->pager()->faults;
        switch (c.fault) {
            case Fault::SilentBoard:
                return port->remove_pager();
            case Fault::NoAcknowledge:
                // Twenty pages in; a verify addresses the memory only once, at its start.
                faults.ack_until_select = c.command == Command::Write  ? kLptCheckSelects + 20
                                          : c.command == Command::Read ? 28 + 2 * 20
                                                                       : 0;
                return;
            case Fault::NakMidPage:
                faults.nack_write_at = 0x105;
                return;
            case Fault::UnpluggedMidTransfer:
                port->accesses_until_failure = 10000;
                return;
            case Fault::FlippedBit:
                // A read is only caught by its signature check; the others compare every byte.
                faults.flip_read_at = c.command == Command::Read ? 0x001 : 0x123;
                return;
            case Fault::BadChecksum:
            case Fault::ShortFrame:
            case Fault::MissingTagByte:
            case Fault::RepeatedAnswer:
            case Fault::LateAnswer:
            case Fault::OtherAddress:
                FAIL() << "no frames on the parallel port";
        }
    }
};

TEST_P(FaultMatrix, FailsWithItsMessageLeavingTheImageAndEndingInTime) {
    const FaultCase& c = GetParam();
    if (c.paced_reads) usb->set_paced_reads(true);
    // The write marker as a write sets it, so a write changes nothing in this image.
    ed->image[0x3E0] = 1;
    const PagerImage before = ed->image;

    // The same command without the fault, for its length and as a check of the fixture.
    const double t0 = clock.now_ms();
    run(c.command);
    const double healthy_ms = clock.now_ms() - t0;
    ASSERT_FALSE(ed->transfer.operation_failed) << ::testing::PrintToString(op.texts());
    ASSERT_EQ(ed->image, before);

    // A fresh pager: the parallel-port one also forgets the select bytes it has counted.
    if (lpt())
        port->seat_pager(factory);
    else
        pager() = factory;
    op.clear();
    inject(c);
    // A written pager's books are kept before the first box that says it failed, whoever
    // reports it: a window killed under any of its boxes has recorded the pager all the same.
    std::optional<std::size_t> boxes_before_books;
    ed->set_bookkeeping({nullptr,
                         [&] {
                             boxes_before_books = op.texts().size();
                             return true;
                         },
                         nullptr, nullptr});
    const double t1 = clock.now_ms();
    run(c.command);
    const double faulty_ms = clock.now_ms() - t1;

    EXPECT_EQ(op.texts(), c.messages);
    if (c.command == Command::Write) {
        ASSERT_TRUE(boxes_before_books.has_value());
        EXPECT_EQ(*boxes_before_books, 0u) << "kept before the first box";
    }
    EXPECT_TRUE(ed->transfer.operation_failed);
    EXPECT_FALSE(ed->form2.open);
    EXPECT_EQ(ed->image, before);
    if (part_way(c)) {
        // The fault struck inside the image transfer, not before it.
        ASSERT_FALSE(op.progress_values.empty());
        EXPECT_GT(*std::max_element(op.progress_values.begin(), op.progress_values.end()), 0);
    }
    const double longest_wait_ms =
        lpt() ? kLptLongestWaitMs : kUsbAnswerTimeOutMs + (c.paced_reads ? kUsbReadPauseMs : 0);
    EXPECT_LE(faulty_ms, healthy_ms + longest_wait_ms) << "healthy " << healthy_ms << " ms";
}

const char* const kWriteError = "Write error!";
const char* const kReadError = "Read error!";
const char* const kTimeOut = "Read Time Out!";
const char* const kVerifyError = "Verify Error!";
const char* const kDataWrong = "The data in this pager is wrong!";

using S = std::vector<std::string>;
const FaultCase kCases[] = {
    // Parallel port.
    {LinkType::Lpt, Fault::SilentBoard, Command::Write, S{kReadError}},
    {LinkType::Lpt, Fault::SilentBoard, Command::Read, S{kReadError}},
    {LinkType::Lpt, Fault::SilentBoard, Command::Verify, S{kReadError}},
    {LinkType::Lpt, Fault::NoAcknowledge, Command::Write, S{kWriteError}},
    {LinkType::Lpt, Fault::NoAcknowledge, Command::Read, S{kReadError}},
    {LinkType::Lpt, Fault::NoAcknowledge, Command::Verify, S{kReadError}},
    {LinkType::Lpt, Fault::NakMidPage, Command::Write, S{kWriteError}},
    {LinkType::Lpt, Fault::UnpluggedMidTransfer, Command::Write, S{kPortGone, kWriteError}},
    {LinkType::Lpt, Fault::UnpluggedMidTransfer, Command::Read, S{kPortGone}},
    {LinkType::Lpt, Fault::UnpluggedMidTransfer, Command::Verify, S{kPortGone}},
    {LinkType::Lpt, Fault::FlippedBit, Command::Write, S{kVerifyError}},
    {LinkType::Lpt, Fault::FlippedBit, Command::Read,
     S{"Read success!", "The data in this pager is wrong!"}},
    {LinkType::Lpt, Fault::FlippedBit, Command::Verify, S{kVerifyError}},
    // USB.
    {LinkType::Usb, Fault::SilentBoard, Command::Write, S{kTimeOut}},
    {LinkType::Usb, Fault::SilentBoard, Command::Read, S{kTimeOut}},
    {LinkType::Usb, Fault::SilentBoard, Command::Verify, S{kTimeOut}},
    {LinkType::Usb, Fault::NoAcknowledge, Command::Write, S{kWriteError}},
    {LinkType::Usb, Fault::NoAcknowledge, Command::Read, S{kTimeOut}},
    {LinkType::Usb, Fault::NoAcknowledge, Command::Verify, S{kTimeOut}},
    {LinkType::Usb, Fault::NakMidPage, Command::Write, S{kWriteError}},
    {LinkType::Usb, Fault::BadChecksum, Command::Write, S{kReadError}},
    {LinkType::Usb, Fault::BadChecksum, Command::Read, S{kReadError}},
    {LinkType::Usb, Fault::BadChecksum, Command::Verify, S{kReadError}},
    {LinkType::Usb, Fault::ShortFrame, Command::Write, S{kWriteError}},
    {LinkType::Usb, Fault::ShortFrame, Command::Read, S{kTimeOut}},
    {LinkType::Usb, Fault::ShortFrame, Command::Verify, S{kTimeOut}},
    {LinkType::Usb, Fault::MissingTagByte, Command::Write, S{kWriteError}},
    {LinkType::Usb, Fault::MissingTagByte, Command::Read, S{kTimeOut}},
    {LinkType::Usb, Fault::MissingTagByte, Command::Verify, S{kTimeOut}},
    {LinkType::Usb, Fault::UnpluggedMidTransfer, Command::Write, S{kWriteError}},
    {LinkType::Usb, Fault::UnpluggedMidTransfer, Command::Read, S{kReadError}},
    {LinkType::Usb, Fault::UnpluggedMidTransfer, Command::Verify, S{kReadError}},
    {LinkType::Usb, Fault::FlippedBit, Command::Write, S{kVerifyError}},
    {LinkType::Usb, Fault::FlippedBit, Command::Verify, S{kVerifyError}},
    // An answer taken for the wrong request would shift the image by a block: the link
    // refuses it, and a read whose image the table-file check would refuse is no read.
    {LinkType::Usb, Fault::RepeatedAnswer, Command::Write, S{kWriteError}},
    {LinkType::Usb, Fault::RepeatedAnswer, Command::Read, S{kReadError}},
    {LinkType::Usb, Fault::RepeatedAnswer, Command::Verify, S{kReadError}},
    {LinkType::Usb, Fault::LateAnswer, Command::Write, S{kWriteError}},
    {LinkType::Usb, Fault::LateAnswer, Command::Read, S{kTimeOut}},
    {LinkType::Usb, Fault::LateAnswer, Command::Verify, S{kTimeOut}},
    {LinkType::Usb, Fault::OtherAddress, Command::Write, S{kVerifyError}},
    {LinkType::Usb, Fault::OtherAddress, Command::Read, S{kDataWrong}},
    {LinkType::Usb, Fault::OtherAddress, Command::Verify, S{kVerifyError}},
};

std::string case_name(const ::testing::TestParamInfo<FaultCase>& info) {
    static const char* const faults[] = {"SilentBoard", "NoAcknowledge", "NakMidPage",
                                         "BadChecksum", "ShortFrame",    "MissingTagByte",
                                         "Unplugged",   "FlippedBit",    "RepeatedAnswer",
                                         "LateAnswer",  "OtherAddress"};
    static const char* const commands[] = {"Write", "Read", "Verify"};
    return std::string(info.param.link == LinkType::Lpt ? "Lpt_" : "Usb_") +
           faults[static_cast<int>(info.param.fault)] + "_" +
           commands[static_cast<int>(info.param.command)];
}

INSTANTIATE_TEST_SUITE_P(BothLinks, FaultMatrix, ::testing::ValuesIn(kCases), case_name);

// The USB faults again with paced reads.
std::vector<FaultCase> paced_usb_cases() {
    std::vector<FaultCase> cases;
    for (FaultCase c : kCases) {
        if (c.link != LinkType::Usb) continue;
        c.paced_reads = true;
        cases.push_back(c);
    }
    return cases;
}
INSTANTIATE_TEST_SUITE_P(PacedReads, FaultMatrix, ::testing::ValuesIn(paced_usb_cases()),
                         case_name);

}  // namespace
}  // namespace qrv47::testing
