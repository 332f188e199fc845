// The parallel-port I2C adapter as a pager link: the port is held for a transfer, memory goes
// a page at a time, and a port fault has been shown by the bus when it is seen here.

#include <algorithm>

#include "common/operator.h"
#include "common/transfer_state.h"
#include "link/link_messages.h"
#include "link/lpt/lpt_bus.h"
#include "programming/pager_link.h"

namespace qrv47 {

namespace {

class LptPagerLink final : public PagerLink {
public:
    LptPagerLink(LptBus* bus, Operator& op, TransferState& state)
        : bus_(bus), op_(op), state_(state) {}

    const PagerLinkTraits& traits() const override { return lpt_pager_link_traits(); }

    bool open() override {
        if (bus_ == nullptr) {
            op_.message("No parallel-port programmer is set up.", Icon::Error);
            state_.operation_failed = true;
            return false;
        }
        return bus_->open_port();
    }

    void close() override {
        if (bus_ != nullptr) bus_->close_port();
    }

    bool held() const override { return bus_ != nullptr && bus_->port_open(); }

    bool read_bytes(int address, int count, std::uint8_t* out) override {
        // Each byte is addressed on its own; the bus sets the outcome when one fails.
        for (int i = 0; i < count; ++i) {
            out[i] = bus_->LptReadByte(address + i);
            if (state_.operation_failed) return false;
        }
        return true;
    }

    bool read_range(PagerImage& out, int strt, int stp, const Progress& on_page) override {
        const int page = traits().page_size;
        for (int j = strt; j <= stp;) {
            const int page_end = std::min(stp, (j | (page - 1)));
            if (!bus_->read_page(j, &out[j], page_end - j + 1) || !bus_->port_fault().is_ok()) {
                // A port fault has its own box already; a page that was not read has not.
                if (bus_->port_fault().is_ok()) op_.message(kReadError, Icon::None);
                return false;
            }
            if (on_page && (page_end + 1) % page == 0) on_page(page_end);
            j = page_end + 1;
        }
        return true;
    }

    void finish_read() override { bus_->LptStop(); }

    bool write_range(const PagerImage& sent, int strt, int stp, const Progress& on_page) override {
        // A write may not cross a page: the device would wrap within it.
        const int page = traits().page_size;
        for (int a = strt; a <= stp;) {
            const int page_end = std::min(stp, (a | (page - 1)));
            if (a != strt) bus_->finish_page_write();
            if (a % page == 0) on_page(a);
            const PageWriteResult r = bus_->write_page(a, &sent[a], page_end - a + 1);
            if (r != PageWriteResult::kWritten || !bus_->port_fault().is_ok()) return false;
            a = page_end + 1;
        }
        // The last page gets its write cycle too, so a verify that follows finds the memory
        // ready.
        bus_->finish_page_write();
        return true;
    }

    RangeVerify verify_range(const PagerImage& expected, int strt, int stp,
                             const Progress& on_progress) override {
        const VerifyResult r =
            bus_->verify_sequential(strt, &expected[strt], stp - strt + 1, on_progress);
        // Bytes read from a failed port prove nothing.
        if (!bus_->port_fault().is_ok()) return {RangeVerify::Outcome::Faulted};
        switch (r.outcome) {
            case VerifyResult::Outcome::kNotAddressed:
                return {RangeVerify::Outcome::NotAddressed};
            case VerifyResult::Outcome::kMismatch:
                return {RangeVerify::Outcome::Mismatch, r.address, r.expected, r.actual};
            case VerifyResult::Outcome::kMatch:
                break;
        }
        return {RangeVerify::Outcome::Match};
    }

private:
    LptBus* bus_;
    Operator& op_;
    TransferState& state_;
};

}  // namespace

const PagerLinkTraits& lpt_pager_link_traits() {
    static const PagerLinkTraits traits{
        /*page_size=*/LptBus::kPageSize,
        /*holds_port=*/true,
        /*marks_before_checks=*/true,
        /*asks_when_erased=*/true,
        /*identity_printable_prefix=*/false,
        /*contrast_low_nibble=*/false,
        /*link_reports_write=*/false,
        /*verify_progress_first=*/true,
        /*read_judged_against_editor=*/true,
    };
    return traits;
}

std::unique_ptr<PagerLink> make_lpt_pager_link(LptBus* bus, Operator& op, TransferState& state) {
    return std::make_unique<LptPagerLink>(bus, op, state);
}

}  // namespace qrv47
