#pragma once
// The three transfers between the editor's image and a pager seated in the programmer board —
// write (with the checks on the pager first), read and verify — over either link.
//
// Every transfer reports its own messages through the operator and leaves its outcome in
// TransferState::operation_failed; a read replaces the host's image on success.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "common/link_type.h"
#include "common/operator.h"
#include "common/transfer_state.h"
#include "image/addresses.h"
#include "image/pager_image.h"
#include "programming/pager_link.h"
#include "programming/programming_host.h"

namespace qrv47 {

// The first byte a verify found different.
struct VerifyMismatch {
    int address;
    std::uint8_t expected;
    std::uint8_t actual;
};

// How far the last write and the verify after it got, as the transfer itself knows it: what
// became of the pager is decided from these, never from the words shown.
struct TransferFacts {
    bool declined = false;      // a check on the pager was answered No: nothing was sent
    bool write_began = false;   // the checks and the gate passed: bytes may have gone
    bool verify_began = false;  // the verify after it started
    bool verified = false;      // that verify found the pager as sent
};

// The questions a write's checks ask before writing over the pager seated.
enum class CheckQuestion { ProgramDataEmpty, ProgramDataWrong, PagerGp, PagerNonGp };
// A front end's answer to one of them (true: write over it); `text` is for showing it.
using CheckAsker = std::function<bool(CheckQuestion question, const std::string& text)>;

// The point of a transfer just before the first byte it would change or take: after the checks
// on the pager (a write) or its identity (a read).
enum class TransferGate { Write, Read };
// False stops the transfer there with OperationFailed set; the hook has told the operator why.
using BeforeTransfer = std::function<bool(TransferGate, const PagerImage&)>;
// A write or verify has its outcome (TransferState::operation_failed holds it) and is about
// to show the message that closes it ("Verify Success!", "Verify Error!", "Write error!").
using TransferEnding = std::function<void(const std::string& closing_message)>;

class ProgrammingOperations {
public:
    // Either link may be absent; a transfer over an absent link fails with a message.
    ProgrammingOperations(LinkType link, ProgrammingHost& host, Operator& op, TransferState& state,
                          LptBus* lpt, UsbLink* usb, UsbLinkState* usb_state);

    LinkType link() const { return link_; }

    // strt..stp are pager addresses; callers pass the whole image, 0..0x3FF.  The image holds
    // PC characters: a write sends, and a verify compares with, a copy whose prompt texts are
    // translated to the pager's codes, so the image itself never holds pager codes.
    void tbl_writeall(PagerImage& wri_tbl, int strt, int stp);
    void tbl_readall(int strt, int stp);
    void tbl_verify(const PagerImage& tbl, int strt, int stp);

    // The 14 identity bytes the last write found on the pager before it wrote, printable
    // characters as they are and any other byte as \xNN; empty when it could not read them.
    const std::string& last_identity() const { return identity_; }

    // The checks' questions go to `asker` by id; empty: to the operator's ask_yes_no.
    void set_check_asker(CheckAsker asker) { check_asker_ = std::move(asker); }

    // Since the last write began (cleared by it, kept through its verify).
    const TransferFacts& last_facts() const { return facts_; }

    // Set by the last verify that found a difference; cleared when a verify starts.
    const std::optional<VerifyMismatch>& last_mismatch() const { return mismatch_; }
    // What the last verify compared the pager with (pager-coded, as it was sent).
    const PagerImage& last_verified() const { return verified_; }

    // A rehearsal stops at the gate; a backup reads the pager there.  Empty: no hook.
    void set_before_transfer(BeforeTransfer hook) { before_transfer_ = std::move(hook); }
    // The pager's books are kept here, before a box that may stay up for as long as nobody
    // looks (or until the window is killed under it).  Failures the link itself reports (a
    // port fault, a USB time-out) show their box first.  Empty: no hook.
    void set_transfer_ending(TransferEnding hook) { transfer_ending_ = std::move(hook); }
    // Reads pager memory strt..stp into `out` as it is, with no message of its own on success
    // and no change to the editor, for a backup or a full comparison.  A failure is reported
    // by the link as in any transfer.
    bool read_raw(PagerImage& out, int strt, int stp);

private:
    void clear_unused_capcodes(PagerImage& image);
    // The checks on the pager before a write; the link is open.
    bool checks(PagerImage& image);
    // Reads the identity bytes; false has set the outcome.
    bool read_identity(std::uint8_t (&id)[addr::kIdentityLength]);
    std::string identity_text(const std::uint8_t* id) const;
    void take_contrast(PagerImage& image, std::uint8_t pager);
    // Whether a read just taken into `pager` may replace the editor's image, with its box.
    bool accept_read(const PagerImage& pager, const std::uint8_t* identity);
    bool ask_about_variant(std::uint8_t pager_marker);
    // One of the checks on the pager asks before writing over it; No is remembered.
    bool ask_check(CheckQuestion question);
    void after_read();
    void progress(int strt, int stp, Rgb colour, const char* status);
    bool pass_gate(TransferGate gate, const PagerImage& image);
    // Sets the outcome, tells the ending hook, then shows `text`.
    void close_transfer(const char* text, bool failed);

    LinkType link_;
    ProgrammingHost& host_;
    Operator& op_;
    TransferState& state_;
    std::unique_ptr<PagerLink> pager_link_;
    std::optional<VerifyMismatch> mismatch_;
    PagerImage verified_{};
    BeforeTransfer before_transfer_;
    TransferEnding transfer_ending_;
    std::string identity_;
    TransferFacts facts_;
    CheckAsker check_asker_;
};

// The image as the pager stores it: prompt texts in the pager's character codes.
PagerImage pager_bytes(const PagerImage& image);

// Operator texts of the transfers.
inline constexpr const char* kQuestionEmpty =
    "The program data is empty ! \r\nAre you sure overwrite it?";
inline constexpr const char* kQuestionWrong =
    "The program data is wrong ! \r\nAre you sure overwrite it?";
inline constexpr const char* kQuestionGp = "The Pager is GP(RoHS) ! \r\nAre you sure overwrite it?";
inline constexpr const char* kQuestionNonGp =
    "The Pager is Non GP(RoHS) ! \r\nAre you sure overwrite it?";
// The text of a check's question.
const char* check_question_text(CheckQuestion question);
inline constexpr const char* kReadSuccess = "Read success!";
inline constexpr const char* kDataWrong = "The data in this pager is wrong!";
inline constexpr const char* kVerifyError = "Verify Error!";
inline constexpr const char* kVerifySuccess = "Verify Success!";
inline constexpr const char* kReadingNow = "Reading Now.......";
inline constexpr const char* kVerifyingNow = "Verifying Now.....";

// "This pager is not QRV47 !\r\n\r\nIt is XXXXX ( PCB YYYY, Software ZZZZZ )", from the 14
// identity characters (missing characters count as empty).
std::string not_qrv47_message(const std::string& identity);

}  // namespace qrv47
