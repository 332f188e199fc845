#include "programming/operations.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "image/addresses.h"
#include "image/pager_charset.h"
#include "link/link_messages.h"
#include "link/timing.h"

namespace qrv47 {

namespace {

constexpr int kErasedIdentitySum = 14 * 0xFF;  // 3570: every identity byte erased

std::string identity_chars(const std::uint8_t* bytes, int count) {
    return std::string(bytes, bytes + count);
}

// For a record of the pager: every byte kept, readable where it is a character.
std::string identity_record(const std::uint8_t* bytes, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F && bytes[i] != '\\') {
            out += static_cast<char>(bytes[i]);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", bytes[i]);
            out += hex;
        }
    }
    return out;
}

// The USB board's identity text: printable characters up to the first other byte.
std::string printable_prefix(const std::uint8_t* bytes, int count) {
    std::string s;
    for (int i = 0; i < count && bytes[i] >= 0x20 && bytes[i] <= 0x7F; ++i)
        s += static_cast<char>(bytes[i]);
    return s;
}

bool is_model(const std::string& text) {
    return text.compare(0, 5, addr::kModelNameText) == 0;
}

}  // namespace

std::string not_qrv47_message(const std::string& identity) {
    auto part = [&](std::size_t from, std::size_t count) {
        return from < identity.size() ? identity.substr(from, count) : std::string();
    };
    return "This pager is not QRV47 !\r\n\r\nIt is " + part(0, 5) + " ( PCB " + part(5, 4) +
           ", Software " + part(9, 5) + " )";
}

const char* check_question_text(CheckQuestion question) {
    switch (question) {
        case CheckQuestion::ProgramDataEmpty:
            return kQuestionEmpty;
        case CheckQuestion::ProgramDataWrong:
            return kQuestionWrong;
        case CheckQuestion::PagerGp:
            return kQuestionGp;
        case CheckQuestion::PagerNonGp:
            return kQuestionNonGp;
    }
    return "";
}

PagerImage pager_bytes(const PagerImage& image) {
    PagerImage sent = image;
    ToPagerCharset(sent);
    return sent;
}

ProgrammingOperations::ProgrammingOperations(LinkType link, ProgrammingHost& host, Operator& op,
                                             TransferState& state, LptBus* lpt, UsbLink* usb,
                                             UsbLinkState* usb_state)
    : link_(link),
      host_(host),
      op_(op),
      state_(state),
      pager_link_(make_pager_link(link, lpt, usb, usb_state, op, state)) {}

// ---- Shared steps ------------------------------------------------------------------------------

void ProgrammingOperations::clear_unused_capcodes(PagerImage& image) {
    // A capcode whose four functions are all off would page nobody: switch it off.
    if ((image[addr::kEnableCapcode1] & 0x0F) == 0) image[addr::kCapcodes] &= 0x7F;
    for (int k = 2; k <= 4; ++k)
        if ((image[addr::kEnablePriority + k - 2] & 0x0F) == 0)
            image[addr::kCapcodes + addr::kCapcodeSlotSize * (k - 1)] &= 0x7F;
    host_.redraw();
}

bool ProgrammingOperations::ask_about_variant(std::uint8_t pager_marker) {
    const bool gp_band = host_.gp_band_selected();
    std::optional<CheckQuestion> question;
    if (!gp_band && pager_marker == addr::kGpSynthMarker) question = CheckQuestion::PagerGp;
    if (gp_band && pager_marker != addr::kGpSynthMarker) question = CheckQuestion::PagerNonGp;
    if (question && !ask_check(*question)) {
        state_.operation_failed = true;
        return false;
    }
    return true;
}

bool ProgrammingOperations::ask_check(CheckQuestion question) {
    const char* text = check_question_text(question);
    if (check_asker_ ? check_asker_(question, text) : op_.ask_yes_no(text, Icon::Warning))
        return true;
    facts_.declined = true;
    return false;
}

void ProgrammingOperations::progress(int strt, int stp, Rgb colour, const char* status) {
    op_.progress_setup(stp - 16, colour);
    op_.progress_value(strt);
    op_.transfer_status(status);
    op_.pump_events();
}

void ProgrammingOperations::after_read() {
    host_.apply_band_of_image();
    FromPagerCharset(host_.edited_image());
    host_.redraw();
}

bool ProgrammingOperations::pass_gate(TransferGate gate, const PagerImage& image) {
    if (!before_transfer_ || before_transfer_(gate, image)) {
        if (gate == TransferGate::Write) facts_.write_began = true;
        return true;
    }
    state_.operation_failed = true;
    return false;
}

void ProgrammingOperations::close_transfer(const char* text, bool failed) {
    state_.operation_failed = failed;
    if (facts_.verify_began && !failed) facts_.verified = true;
    if (transfer_ending_) transfer_ending_(text);
    op_.message(text, Icon::None);
}

bool ProgrammingOperations::read_identity(std::uint8_t (&id)[addr::kIdentityLength]) {
    if (pager_link_->read_bytes(addr::kIdentity, addr::kIdentityLength, id)) return true;
    state_.operation_failed = true;
    return false;
}

std::string ProgrammingOperations::identity_text(const std::uint8_t* id) const {
    return pager_link_->traits().identity_printable_prefix
               ? printable_prefix(id, addr::kIdentityLength)
               : identity_chars(id, addr::kIdentityLength);
}

void ProgrammingOperations::take_contrast(PagerImage& image, std::uint8_t pager) {
    if (pager_link_->traits().contrast_low_nibble) {
        // The board's contrast is the low four bits; the image keeps its own high bits.
        const std::uint8_t merged =
            static_cast<std::uint8_t>((image[addr::kContrast] & 0xF0) | (pager & 0x0F));
        // The image sent may be a copy of the editor's: the editor takes the byte too, its
        // redraw clamps it through the slider, and the pager receives what the editor holds.
        host_.edited_image()[addr::kContrast] = merged;
        host_.note_pager_contrast(merged & 0x0F);
        host_.redraw();
    } else {
        image[addr::kContrast] = pager;
        host_.take_pager_contrast(pager);
    }
    // The slider clamps what it takes; the pager receives what the editor now holds.
    image[addr::kContrast] = host_.edited_image()[addr::kContrast];
}

// ---- The transfers -----------------------------------------------------------------------------

bool ProgrammingOperations::checks(PagerImage& image) {
    const PagerLinkTraits& traits = pager_link_->traits();
    state_.operation_failed = false;
    std::uint8_t id[addr::kIdentityLength];
    if (!read_identity(id)) return false;
    identity_ = identity_record(id, addr::kIdentityLength);
    const int sum = std::accumulate(id, id + addr::kIdentityLength, 0);
    std::optional<CheckQuestion> question;
    if (traits.asks_when_erased && sum == kErasedIdentitySum)
        question = CheckQuestion::ProgramDataEmpty;
    else if (!is_model(identity_text(id)))
        question = CheckQuestion::ProgramDataWrong;
    if (question && !ask_check(*question)) {
        state_.operation_failed = true;
        return false;
    }
    // The USB board is asked for the contrast whatever the slider says; the parallel port
    // only when the pager's value will be taken.
    const bool slider_moved = host_.slider_changed();
    if (traits.contrast_low_nibble || !slider_moved) {
        std::uint8_t contrast = 0;
        if (!pager_link_->read_bytes(addr::kContrast, 1, &contrast)) {
            state_.operation_failed = true;
            return false;
        }
        if (!slider_moved) take_contrast(image, contrast);
    }
    std::uint8_t marker = 0;
    if (!pager_link_->read_bytes(addr::kSynthMarker, 1, &marker)) {
        state_.operation_failed = true;
        return false;
    }
    return ask_about_variant(marker);
}

void ProgrammingOperations::tbl_writeall(PagerImage& wri_tbl, int strt, int stp) {
    identity_.clear();
    facts_ = {};
    const PagerLinkTraits& traits = pager_link_->traits();
    if (traits.marks_before_checks) wri_tbl[addr::kWriteMarker] = 1;
    clear_unused_capcodes(wri_tbl);
    state_.operation_failed = false;
    if (!pager_link_->open()) return;
    if (!checks(wri_tbl)) return pager_link_->close();
    wri_tbl[addr::kWriteMarker] = 1;
    if (!pass_gate(TransferGate::Write, wri_tbl)) return pager_link_->close();

    if (!traits.link_reports_write) progress(strt, stp, kHighlightColour, kWritingNow);
    // The pager receives its prompt texts in its own codes; the editor's image keeps the PC's.
    const PagerImage sent = pager_bytes(wri_tbl);
    state_.operation_failed = false;
    const bool written =
        pager_link_->write_range(sent, strt, stp, [this](int a) { op_.progress_value(a); });
    if (!written) {
        if (traits.link_reports_write)
            state_.operation_failed = true;
        else
            close_transfer(kWriteError, true);
    }
    pager_link_->close();
}

bool ProgrammingOperations::accept_read(const PagerImage& pager, const std::uint8_t* identity) {
    PagerImage& image = host_.edited_image();
    if (pager_link_->traits().read_judged_against_editor) {
        const PagerImage before = image;
        image = pager;
        op_.message(kReadSuccess, Icon::None);
        // Only remembered: a read refused below must leave the slider showing the image it
        // keeps.
        host_.note_pager_contrast(image[addr::kContrast]);
        auto differs = [&](int from, int count) {
            return !std::equal(image.begin() + from, image.begin() + from + count,
                               before.begin() + from);
        };
        if (differs(addr::kSignature, 4) || differs(addr::kStatusText, 8)) {
            op_.message(kDataWrong, Icon::None);
            image = before;
            return false;
        }
        return true;
    }
    // An image the program would refuse as a table file, or one whose identity is not what
    // the pager said a moment ago, holds bytes from somewhere else: it is never taken, saved
    // or reported as read.
    const bool identity_kept =
        std::equal(identity, identity + addr::kIdentityLength, pager.begin() + addr::kIdentity);
    if (!has_model_name(pager) || !identity_kept) {
        op_.message(kDataWrong, Icon::None);
        return false;
    }
    op_.message(kReadSuccess, Icon::None);
    image = pager;
    return true;
}

void ProgrammingOperations::tbl_readall(int strt, int stp) {
    state_.operation_failed = false;
    if (!pager_link_->open()) return;
    std::uint8_t id[addr::kIdentityLength];
    if (!read_identity(id)) return pager_link_->close();
    const std::string identity = identity_text(id);
    if (!is_model(identity)) {
        op_.message(not_qrv47_message(identity), Icon::Warning);
        state_.operation_failed = true;
        return pager_link_->close();
    }
    if (!pass_gate(TransferGate::Read, host_.edited_image())) return pager_link_->close();

    progress(strt, stp, kPurple, kReadingNow);
    // Read into a copy: a read that fails part-way must leave the editor's image as it was,
    // not half replaced by pager bytes the controls do not show.
    PagerImage pager = host_.edited_image();
    state_.operation_failed = false;
    if (!pager_link_->read_range(pager, strt, stp, [this](int a) { op_.progress_value(a); })) {
        state_.operation_failed = true;
        return pager_link_->close();
    }
    pager_link_->finish_read();
    pager_link_->close();
    if (!accept_read(pager, id)) {
        // The read was refused: it must not count as a successful one.
        state_.operation_failed = true;
        return;
    }
    after_read();
}

void ProgrammingOperations::tbl_verify(const PagerImage& tbl, int strt, int stp) {
    // The pager holds its own character codes: compare with the image as it was sent.
    const PagerImage sent = pager_bytes(tbl);
    const bool progress_first = pager_link_->traits().verify_progress_first;
    mismatch_.reset();
    facts_.verify_began = true;
    facts_.verified = false;
    verified_ = sent;
    if (progress_first) progress(strt, stp, kPurple, kVerifyingNow);
    state_.operation_failed = false;
    if (!pager_link_->open()) return;
    if (!progress_first) progress(strt, stp, kPurple, kVerifyingNow);
    const RangeVerify r =
        pager_link_->verify_range(sent, strt, stp, [this](int a) { op_.progress_value(a); });
    pager_link_->close();
    switch (r.outcome) {
        case RangeVerify::Outcome::Faulted:
            // Already reported.
            state_.operation_failed = true;
            return;
        case RangeVerify::Outcome::NotAddressed:
            return close_transfer(kReadError, true);
        case RangeVerify::Outcome::Mismatch:
            mismatch_ = VerifyMismatch{r.address, r.expected, r.actual};
            return close_transfer(kVerifyError, true);
        case RangeVerify::Outcome::Match:
            return close_transfer(kVerifySuccess, false);
    }
}

bool ProgrammingOperations::read_raw(PagerImage& out, int strt, int stp) {
    // Inside a write the port is already held; otherwise it is taken for the read alone.
    const bool held = pager_link_->traits().holds_port && pager_link_->held();
    if (!held && !pager_link_->open()) return false;
    const bool ok = pager_link_->read_range(out, strt, stp, {});
    pager_link_->finish_read();
    if (!held) pager_link_->close();
    return ok;
}

}  // namespace qrv47
