#pragma once
// The pager's character set as the Russian prompt grid and the on-screen keyboard show it:
// one drawing routine, code -> glyph, so a cell and its key always look alike.

#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>

class QPainter;

namespace qrv47::ui {

// The character a code shows ("Њ" for 0, " " for 32); empty for a code without a key.
QString pager_glyph_text(std::uint8_t code);

// The codes as a Russian reader reads them: the Latin capitals that stand for Cyrillic
// letters as those letters ("НЕТ", not "HET"); a code without a key as U+FFFD.
QString pager_reading_text(const std::uint8_t* codes, int count);

// The key code a keystroke's text enters, as the on-screen key would: letters of either
// case from a Cyrillic or Latin keyboard layout, digits, signs, space.  Nothing for text
// no key enters.
std::optional<std::uint8_t> pager_code_typed(const QString& text);

// Draws the glyph of `code` centred in `cell`, in the painter's pen colour, sized to the
// cell.  A code without a key (possible in a damaged image) shows as a small hollow box.
void draw_pager_glyph(QPainter& painter, const QRectF& cell, std::uint8_t code);

}  // namespace qrv47::ui
