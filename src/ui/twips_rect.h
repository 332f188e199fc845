#pragma once
// Design geometry is given in twips; the screen has 15 twips to a (logical) pixel.

#include <QRect>
#include <cmath>

namespace qrv47::ui {

inline int twips_to_px(int twips) {
    return static_cast<int>(std::lround(twips / 15.0));
}

// Rounds both corners, so neighbouring rectangles neither gap nor overlap.
inline QRect twips_rect(int left, int top, int width, int height) {
    const int l = twips_to_px(left), t = twips_to_px(top);
    return {l, t, twips_to_px(left + width) - l, twips_to_px(top + height) - t};
}

}  // namespace qrv47::ui
