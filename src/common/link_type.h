#pragma once
// Which programmer link a build drives.  The product is built for the parallel-port adapter;
// the core takes the choice as a value so both links are exercised everywhere.

#include <optional>
#include <string_view>

namespace qrv47 {

enum class LinkType { Lpt, Usb };

#ifndef QRV47_DEFAULT_LINK_USB
inline constexpr LinkType kBuildLinkType = LinkType::Lpt;
#else
inline constexpr LinkType kBuildLinkType = LinkType::Usb;
#endif

inline std::optional<LinkType> parse_link_type(std::string_view text) {
    if (text == "lpt" || text == "LPT") return LinkType::Lpt;
    if (text == "usb" || text == "USB") return LinkType::Usb;
    return std::nullopt;
}

}  // namespace qrv47
