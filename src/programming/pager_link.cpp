/*
 * Picks the board a transfer runs over: the USB link when the link type says USB, the
 * parallel-port link for any other type.
 */
#include "programming/pager_link.h"

namespace qrv47 {

std::unique_ptr<PagerLink> make_pager_link(LinkType link, LptBus* lpt, UsbLink* usb,
                                           UsbLinkState* usb_state, Operator& op,
                                           TransferState& state) {
    if (link == LinkType::Usb) return make_usb_pager_link(usb, usb_state, op, state);
    return make_lpt_pager_link(lpt, op, state);
}

}  // namespace qrv47
