#pragma once
// One programmer board as the transfers see it: ranges of pager memory read and written, and
// the few ways the boards differ, kept as traits so the transfer steps exist once.

#include <cstdint>
#include <functional>
#include <memory>

#include "common/link_type.h"
#include "image/pager_image.h"

namespace qrv47 {

class LptBus;
class Operator;
struct TransferState;
class UsbLink;
struct UsbLinkState;

// Where the boards differ in what a transfer does around the bytes.
struct PagerLinkTraits {
    // Bytes one write cycle (parallel port) or one request (USB) covers.
    int page_size;
    // The parallel port is held from open() to close(); the USB board needs no holding.
    bool holds_port;
    // The parallel-port write marks the image before its checks, so the redraws they make
    // already show it; the USB write marks it after.
    bool marks_before_checks;
    // An identity of erased bytes asks "empty" rather than "wrong".
    bool asks_when_erased;
    // The identity text is its printable characters up to the first other byte, not all 14.
    bool identity_printable_prefix;
    // The board keeps contrast in the low four bits and it is read even when the slider
    // moved; otherwise the whole byte is read, and only when the slider did not move.
    bool contrast_low_nibble;
    // The link runs the write's progress bar and shows its own box for a failed write;
    // otherwise the transfer shows both.
    bool link_reports_write;
    // The verify's progress bar comes up before the link is checked as ready.
    bool verify_progress_first;
    // A read is refused when its signature or status text differ from the editor's; otherwise
    // when it has no model name or its identity changed since it was first read.
    bool read_judged_against_editor;
};

// What a verify over a link found.
struct RangeVerify {
    enum class Outcome { Faulted, NotAddressed, Mismatch, Match };
    Outcome outcome;
    int address = 0;
    std::uint8_t expected = 0;
    std::uint8_t actual = 0;
};

// Every failure below has been shown to the operator by the link unless said otherwise.
class PagerLink {
public:
    using Progress = std::function<void(int address)>;

    virtual ~PagerLink() = default;
    virtual const PagerLinkTraits& traits() const = 0;

    // Takes the link for a transfer; false (and TransferState::operation_failed) when it is
    // missing or cannot be taken.
    virtual bool open() = 0;
    virtual void close() = 0;
    // A transfer already holds it (a read inside a write).
    virtual bool held() const = 0;

    // The single bytes the checks and a read's identity test take, into out[0..count).
    virtual bool read_bytes(int address, int count, std::uint8_t* out) = 0;
    // Pager memory strt..stp into out[strt..stp]; `on_page` (may be empty) hears the last
    // address of every whole page read.
    virtual bool read_range(PagerImage& out, int strt, int stp, const Progress& on_page) = 0;
    // Ends the bus conversation of a read, whether or not it succeeded.
    virtual void finish_read() = 0;
    // Writes sent[strt..stp]; a failure the link does not report itself (see traits) is for
    // the caller to show.  `on_page` hears the first address of every page begun.
    virtual bool write_range(const PagerImage& sent, int strt, int stp,
                             const Progress& on_page) = 0;
    virtual RangeVerify verify_range(const PagerImage& expected, int strt, int stp,
                                     const Progress& on_progress) = 0;
};

// The link a transfer runs over; either board may be absent, and then open() says so.
std::unique_ptr<PagerLink> make_pager_link(LinkType link, LptBus* lpt, UsbLink* usb,
                                           UsbLinkState* usb_state, Operator& op,
                                           TransferState& state);
// The link over one board; `bus` or `usb` may be null, and then open() says so.
std::unique_ptr<PagerLink> make_lpt_pager_link(LptBus* bus, Operator& op, TransferState& state);
std::unique_ptr<PagerLink> make_usb_pager_link(UsbLink* usb, UsbLinkState* usb_state, Operator& op,
                                               TransferState& state);

// The traits of each board, for those that only need to know them.
const PagerLinkTraits& lpt_pager_link_traits();
const PagerLinkTraits& usb_pager_link_traits();

}  // namespace qrv47
