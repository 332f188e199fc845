#pragma once
// A rectangle of design geometry (twips) on the screen.

#include <QRect>

#include "ui/layout/design.h"

namespace qrv47::ui {

inline QRect twips_rect(int left, int top, int width, int height) {
    return {to_pixels(left), to_pixels(top), to_pixels(width), to_pixels(height)};
}

}  // namespace qrv47::ui
