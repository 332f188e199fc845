#pragma once
// The pager's character set as the Russian prompt grid and the on-screen keyboard show it:
// one drawing routine, code -> glyph, so a cell and its key always look alike.

#include <QRectF>
#include <QString>
#include <cstdint>

class QPainter;

namespace qrv47::ui {

// The character a code shows ("Њ" for 0, " " for 32); empty for a code without a key.
QString pager_glyph_text(std::uint8_t code);

// Draws the glyph of `code` centred in `cell`, in the painter's pen colour, sized to the
// cell.  A code without a key (possible in a damaged image) shows as a small hollow box.
void draw_pager_glyph(QPainter& painter, const QRectF& cell, std::uint8_t code);

}  // namespace qrv47::ui
