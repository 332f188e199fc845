// The USB programmer board as a pager link: every read lands in the board's receive buffer and
// is copied out, and the board shows its own boxes for what goes wrong, a write's included.

#include <algorithm>

#include "common/operator.h"
#include "common/transfer_state.h"
#include "link/usb/usb_link.h"
#include "link/usb/usb_link_state.h"
#include "programming/pager_link.h"

namespace qrv47 {

namespace {

// The size of one USB request, passed to every UsbReadBlock and UsbWriteBlock call through
// traits().page_size.
constexpr int kUsbBlock = 128;

// Every read goes through UsbReadBlock and is then copied out of usb_state_->receive_buffer at the
// same pager addresses, so the buffer is indexed by pager address, not from zero. The Progress
// callbacks are ignored because the board runs its own progress.
class UsbPagerLink final : public PagerLink {
public:
    UsbPagerLink(UsbLink* usb, UsbLinkState* usb_state, Operator& op, TransferState& state)
        : usb_(usb), usb_state_(usb_state), op_(op), state_(state) {}

    const PagerLinkTraits& traits() const override { return usb_pager_link_traits(); }

    // Only checks that both pointers are set. On failure it shows its own box and sets
    // operation_failed, as the PagerLink contract asks of open(). Nothing is held, so close() does
    // nothing and held() is always false.
    bool open() override {
        if (usb_ == nullptr || usb_state_ == nullptr) {
            op_.message("No USB programmer is set up.", Icon::Error);
            state_.operation_failed = true;
            return false;
        }
        return true;
    }

    void close() override {}
    bool held() const override { return false; }

    // Reads address..address+count-1, for example 0x10 and 14 bytes give 0x10..0x1D, copied into
    // out[0..count). A failed UsbReadBlock returns false and leaves out untouched.
    bool read_bytes(int address, int count, std::uint8_t* out) override {
        if (!usb_->UsbReadBlock(address, address + count - 1, traits().page_size)) return false;
        std::copy_n(usb_state_->receive_buffer.begin() + address, count, out);
        return true;
    }

    bool read_range(PagerImage& out, int strt, int stp, const Progress&) override {
        // The board runs its own progress; there are no pages to report.
        if (!usb_->UsbReadBlock(strt, stp, traits().page_size)) return false;
        std::copy(usb_state_->receive_buffer.begin() + strt,
                  usb_state_->receive_buffer.begin() + stp + 1, out.begin() + strt);
        return true;
    }

    void finish_read() override {}

    // The board shows its own box for a failed write, matching link_reports_write in the traits
    // below.
    bool write_range(const PagerImage& sent, int strt, int stp, const Progress&) override {
        return usb_->UsbWriteBlock(sent, strt, stp, traits().page_size);
    }

    // Reads the whole range before comparing, then walks it from strt and stops at the first
    // differing byte. A failed read is Faulted. This link returns only Faulted, Mismatch or Match,
    // never NotAddressed.
    RangeVerify verify_range(const PagerImage& expected, int strt, int stp,
                             const Progress&) override {
        if (!usb_->UsbReadBlock(strt, stp, traits().page_size))
            return {RangeVerify::Outcome::Faulted};
        for (int i = strt; i <= stp; ++i) {
            const std::uint8_t got = usb_state_->receive_buffer[i];
            if (got != expected[i]) return {RangeVerify::Outcome::Mismatch, i, expected[i], got};
        }
        return {RangeVerify::Outcome::Match};
    }

private:
    UsbLink* usb_;
    UsbLinkState* usb_state_;
    Operator& op_;
    TransferState& state_;
};

}  // namespace

// One static instance shared by every USB link.
const PagerLinkTraits& usb_pager_link_traits() {
    static const PagerLinkTraits traits{
        /*page_size=*/kUsbBlock,
        /*holds_port=*/false,
        /*marks_before_checks=*/false,
        /*asks_when_erased=*/false,
        /*identity_printable_prefix=*/true,
        /*contrast_low_nibble=*/true,
        /*link_reports_write=*/true,
        /*verify_progress_first=*/false,
        /*read_judged_against_editor=*/false,
    };
    return traits;
}

std::unique_ptr<PagerLink> make_usb_pager_link(UsbLink* usb, UsbLinkState* usb_state, Operator& op,
                                               TransferState& state) {
    return std::make_unique<UsbPagerLink>(usb, usb_state, op, state);
}

}  // namespace qrv47
