/*
 * Centring arithmetic and state-to-colour choice for the picture-faced buttons, with no widget
 * involved.
 */
#include "ui/controls/button_metrics.h"

namespace qrv47::ui {

int centred_offset(int inner, int caption) {
    // ((inner - caption) / 2 + 0.5) truncated towards zero.
    const double half = (inner - caption) / 2.0 + 0.5;
    // Example: inner 75, caption 40 gives 17.5 + 0.5 = 18; inner 10, caption 14 gives -1.5, which
    // truncates to -1.
    return static_cast<int>(half);
}

Offset centred_caption(int inner_width, int inner_height, int caption_width, int caption_height) {
    return {centred_offset(inner_width, caption_width),
            centred_offset(inner_height, caption_height)};
}

std::uint32_t caption_colour(bool enabled, bool pressed, std::uint32_t up, std::uint32_t down) {
    if (!enabled) return kDisabledCaption;
    return pressed ? down : up;
}

}  // namespace qrv47::ui
