#include "programming/operations.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "image/addresses.h"
#include "image/pager_charset.h"
#include "link/lpt/lpt_bus.h"
#include "link/timing.h"
#include "link/usb/usb_link.h"

namespace qrv47 {

namespace {

constexpr int kUsbBlock = 128;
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
      lpt_(lpt),
      usb_(usb),
      usb_state_(usb_state) {}

void ProgrammingOperations::tbl_writeall(PagerImage& wri_tbl, int strt, int stp) {
    identity_.clear();
    facts_ = {};
    link_ == LinkType::Usb ? usb_writeall(wri_tbl, strt, stp) : lpt_writeall(wri_tbl, strt, stp);
}
void ProgrammingOperations::tbl_readall(int strt, int stp) {
    link_ == LinkType::Usb ? usb_readall(strt, stp) : lpt_readall(strt, stp);
}
void ProgrammingOperations::tbl_verify(const PagerImage& tbl, int strt, int stp) {
    // The pager holds its own character codes: compare with the image as it was sent.
    const PagerImage sent = pager_bytes(tbl);
    link_ == LinkType::Usb ? usb_verify(sent, strt, stp) : lpt_verify(sent, strt, stp);
}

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

bool ProgrammingOperations::lpt_ready() {
    if (lpt_ == nullptr) {
        op_.message("No parallel-port programmer is set up.", Icon::Error);
        state_.operation_failed = true;
        return false;
    }
    return lpt_->open_port();
}

bool ProgrammingOperations::usb_ready() {
    if (usb_ == nullptr || usb_state_ == nullptr) {
        op_.message("No USB programmer is set up.", Icon::Error);
        state_.operation_failed = true;
        return false;
    }
    return true;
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

bool ProgrammingOperations::read_raw(PagerImage& out, int strt, int stp) {
    if (link_ == LinkType::Usb) {
        if (!usb_ready()) return false;
        if (!usb_->UsbReadBlock(strt, stp, kUsbBlock)) return false;
        std::copy(usb_state_->receive_buffer.begin() + strt,
                  usb_state_->receive_buffer.begin() + stp + 1, out.begin() + strt);
        return true;
    }
    // Inside a write the port is already held; otherwise it is taken for the read alone.
    const bool held = lpt_ != nullptr && lpt_->port_open();
    if (!held && !lpt_ready()) return false;
    bool ok = true;
    for (int j = strt; j <= stp && ok;) {
        const int page_end = std::min(stp, (j | (LptBus::kPageSize - 1)));
        ok = lpt_->read_page(j, &out[j], page_end - j + 1) && lpt_->port_fault().is_ok();
        if (!ok && lpt_->port_fault().is_ok()) op_.message(kReadError, Icon::None);
        j = page_end + 1;
    }
    lpt_->LptStop();
    if (!held) lpt_->close_port();
    return ok;
}

// ---- Parallel port -----------------------------------------------------------------------------

bool ProgrammingOperations::lpt_checks(PagerImage& image) {
    state_.operation_failed = false;
    std::uint8_t id[addr::kIdentityLength];
    for (int i = 0; i < addr::kIdentityLength; ++i) {
        id[i] = lpt_->LptReadByte(addr::kIdentity + i);
        if (state_.operation_failed) return false;
    }
    identity_ = identity_record(id, addr::kIdentityLength);
    const int sum = std::accumulate(id, id + addr::kIdentityLength, 0);
    if (sum == kErasedIdentitySum) {
        if (!ask_check(CheckQuestion::ProgramDataEmpty)) {
            state_.operation_failed = true;
            return false;
        }
    } else if (!is_model(identity_chars(id, addr::kIdentityLength))) {
        if (!ask_check(CheckQuestion::ProgramDataWrong)) {
            state_.operation_failed = true;
            return false;
        }
    }
    if (!host_.slider_changed()) {
        const std::uint8_t contrast = lpt_->LptReadByte(addr::kContrast);
        if (state_.operation_failed) return false;
        image[addr::kContrast] = contrast;
        host_.take_pager_contrast(contrast);
        // The slider clamps what it takes; the pager receives what the editor now holds.
        image[addr::kContrast] = host_.edited_image()[addr::kContrast];
    }
    const std::uint8_t marker = lpt_->LptReadByte(addr::kSynthMarker);
    if (state_.operation_failed) return false;
    return ask_about_variant(marker);
}

void ProgrammingOperations::lpt_writeall(PagerImage& wri_tbl, int strt, int stp) {
    wri_tbl[addr::kWriteMarker] = 1;
    clear_unused_capcodes(wri_tbl);
    state_.operation_failed = false;
    if (!lpt_ready()) return;
    if (!lpt_checks(wri_tbl)) return lpt_->close_port();
    if (!pass_gate(TransferGate::Write, wri_tbl)) return lpt_->close_port();

    wri_tbl[addr::kWriteMarker] = 1;
    progress(strt, stp, kHighlightColour, kWritingNow);
    // The pager receives its prompt texts in its own codes; the editor's image keeps the PC's.
    const PagerImage sent = pager_bytes(wri_tbl);
    state_.operation_failed = false;
    for (int a = strt; a <= stp;) {
        const int page_end = std::min(stp, (a | (LptBus::kPageSize - 1)));
        if (a != strt) lpt_->finish_page_write();
        if (a % LptBus::kPageSize == 0) op_.progress_value(a);
        const PageWriteResult r = lpt_->write_page(a, &sent[a], page_end - a + 1);
        if (r != PageWriteResult::kWritten || !lpt_->port_fault().is_ok()) {
            close_transfer(kWriteError, true);
            return lpt_->close_port();
        }
        a = page_end + 1;
    }
    // The last page gets its write cycle too, so a verify that follows finds the memory ready.
    lpt_->finish_page_write();
    lpt_->close_port();
}

void ProgrammingOperations::lpt_readall(int strt, int stp) {
    state_.operation_failed = false;
    if (!lpt_ready()) return;
    std::uint8_t id[addr::kIdentityLength];
    for (int i = 0; i < addr::kIdentityLength; ++i) {
        id[i] = lpt_->LptReadByte(addr::kIdentity + i);
        if (state_.operation_failed) return lpt_->close_port();
    }
    const std::string identity = identity_chars(id, addr::kIdentityLength);
    if (!is_model(identity)) {
        op_.message(not_qrv47_message(identity), Icon::Warning);
        state_.operation_failed = true;
        return lpt_->close_port();
    }
    if (!pass_gate(TransferGate::Read, host_.edited_image())) return lpt_->close_port();

    progress(strt, stp, kPurple, kReadingNow);
    PagerImage& image = host_.edited_image();
    const PagerImage before = image;
    // Read into a copy: a read that fails part-way must leave the editor's image as it was,
    // not half replaced by pager bytes the controls do not show.
    PagerImage pager = image;
    state_.operation_failed = false;
    for (int j = strt; j <= stp;) {
        const int page_end = std::min(stp, (j | (LptBus::kPageSize - 1)));
        if (!lpt_->read_page(j, &pager[j], page_end - j + 1) || !lpt_->port_fault().is_ok()) {
            if (lpt_->port_fault().is_ok()) op_.message(kReadError, Icon::None);
            state_.operation_failed = true;
            return lpt_->close_port();
        }
        if ((page_end + 1) % LptBus::kPageSize == 0) op_.progress_value(page_end);
        j = page_end + 1;
    }
    lpt_->LptStop();
    lpt_->close_port();

    image = pager;
    op_.message(kReadSuccess, Icon::None);
    // Only remembered: a read refused below must leave the slider showing the image it keeps.
    host_.note_pager_contrast(image[addr::kContrast]);
    auto differs = [&](int from, int count) {
        return !std::equal(image.begin() + from, image.begin() + from + count,
                           before.begin() + from);
    };
    if (differs(addr::kSignature, 4) || differs(addr::kStatusText, 8)) {
        op_.message(kDataWrong, Icon::None);
        image = before;
        // The read was refused: it must not count as a successful one.
        state_.operation_failed = true;
        return;
    }
    after_read();
}

void ProgrammingOperations::lpt_verify(const PagerImage& tbl, int strt, int stp) {
    mismatch_.reset();
    facts_.verify_began = true;
    facts_.verified = false;
    verified_ = tbl;
    progress(strt, stp, kPurple, kVerifyingNow);
    state_.operation_failed = false;
    if (!lpt_ready()) return;
    const VerifyResult r = lpt_->verify_sequential(strt, &tbl[strt], stp - strt + 1,
                                                   [this](int a) { op_.progress_value(a); });
    const bool port_failed = !lpt_->port_fault().is_ok();
    lpt_->close_port();
    if (port_failed) {
        // Already reported; bytes read from a failed port prove nothing.
        state_.operation_failed = true;
        return;
    }
    switch (r.outcome) {
        case VerifyResult::Outcome::kNotAddressed:
            return close_transfer(kReadError, true);
        case VerifyResult::Outcome::kMismatch:
            mismatch_ = VerifyMismatch{r.address, r.expected, r.actual};
            return close_transfer(kVerifyError, true);
        case VerifyResult::Outcome::kMatch:
            return close_transfer(kVerifySuccess, false);
    }
}

// ---- USB ---------------------------------------------------------------------------------------

bool ProgrammingOperations::usb_checks(PagerImage& image) {
    state_.operation_failed = false;
    const int id_end = addr::kIdentity + addr::kIdentityLength - 1;
    if (!usb_->UsbReadBlock(addr::kIdentity, id_end, kUsbBlock)) {
        state_.operation_failed = true;
        return false;
    }
    const std::string text =
        printable_prefix(&usb_state_->receive_buffer[addr::kIdentity], addr::kIdentityLength);
    identity_ =
        identity_record(&usb_state_->receive_buffer[addr::kIdentity], addr::kIdentityLength);
    if (!is_model(text) && !ask_check(CheckQuestion::ProgramDataWrong)) {
        state_.operation_failed = true;
        return false;
    }
    if (!usb_->UsbReadBlock(addr::kContrast, addr::kContrast, 1)) {
        state_.operation_failed = true;
        return false;
    }
    if (!host_.slider_changed()) {
        const std::uint8_t pager = usb_state_->receive_buffer[addr::kContrast];
        // The board's contrast is the low four bits; the image keeps its own high bits.
        const std::uint8_t merged =
            static_cast<std::uint8_t>((image[addr::kContrast] & 0xF0) | (pager & 0x0F));
        // The image sent may be a copy of the editor's: the editor takes the byte too, its
        // redraw clamps it through the slider, and the pager receives what the editor holds.
        host_.edited_image()[addr::kContrast] = merged;
        host_.note_pager_contrast(merged & 0x0F);
        host_.redraw();
        image[addr::kContrast] = host_.edited_image()[addr::kContrast];
    }
    if (!usb_->UsbReadBlock(addr::kSynthMarker, addr::kSynthMarker, 1)) {
        state_.operation_failed = true;
        return false;
    }
    return ask_about_variant(usb_state_->receive_buffer[addr::kSynthMarker]);
}

void ProgrammingOperations::usb_writeall(PagerImage& wri_tbl, int strt, int stp) {
    clear_unused_capcodes(wri_tbl);
    if (!usb_ready() || !usb_checks(wri_tbl)) return;
    wri_tbl[addr::kWriteMarker] = 1;
    if (!pass_gate(TransferGate::Write, wri_tbl)) return;
    state_.operation_failed = !usb_->UsbWriteBlock(pager_bytes(wri_tbl), strt, stp, kUsbBlock);
}

void ProgrammingOperations::usb_readall(int strt, int stp) {
    state_.operation_failed = false;
    if (!usb_ready()) return;
    const int id_end = addr::kIdentity + addr::kIdentityLength - 1;
    if (!usb_->UsbReadBlock(addr::kIdentity, id_end, kUsbBlock)) {
        state_.operation_failed = true;
        return;
    }
    const std::string text =
        printable_prefix(&usb_state_->receive_buffer[addr::kIdentity], addr::kIdentityLength);
    if (!is_model(text)) {
        op_.message(not_qrv47_message(text), Icon::Warning);
        state_.operation_failed = true;
        return;
    }
    const std::vector<std::uint8_t> identity(
        usb_state_->receive_buffer.begin() + addr::kIdentity,
        usb_state_->receive_buffer.begin() + addr::kIdentity + addr::kIdentityLength);
    if (!pass_gate(TransferGate::Read, host_.edited_image())) return;
    progress(strt, stp, kPurple, kReadingNow);
    if (!usb_->UsbReadBlock(strt, stp, kUsbBlock)) {
        state_.operation_failed = true;
        return;
    }
    PagerImage pager = host_.edited_image();
    std::copy(usb_state_->receive_buffer.begin() + strt,
              usb_state_->receive_buffer.begin() + stp + 1, pager.begin() + strt);
    // An image the program would refuse as a table file, or one whose identity is not what
    // the pager said a moment ago, holds bytes from somewhere else: it is never taken, saved
    // or reported as read.
    const bool identity_kept =
        std::equal(identity.begin(), identity.end(), pager.begin() + addr::kIdentity);
    if (!has_model_name(pager) || !identity_kept) {
        op_.message(kDataWrong, Icon::None);
        state_.operation_failed = true;
        return;
    }
    op_.message(kReadSuccess, Icon::None);
    host_.edited_image() = pager;
    after_read();
}

void ProgrammingOperations::usb_verify(const PagerImage& tbl, int strt, int stp) {
    mismatch_.reset();
    facts_.verify_began = true;
    facts_.verified = false;
    verified_ = tbl;
    state_.operation_failed = false;
    if (!usb_ready()) return;
    progress(strt, stp, kPurple, kVerifyingNow);
    if (!usb_->UsbReadBlock(strt, stp, kUsbBlock)) {
        state_.operation_failed = true;
        return;
    }
    for (int i = strt; i <= stp; ++i) {
        const std::uint8_t got = usb_state_->receive_buffer[i];
        if (got != tbl[i]) {
            mismatch_ = VerifyMismatch{i, tbl[i], got};
            return close_transfer(kVerifyError, true);
        }
    }
    close_transfer(kVerifySuccess, false);
}

}  // namespace qrv47
