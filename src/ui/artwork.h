#pragma once
// The splash and About windows' artwork, painted at run time so it stays sharp at any scale:
// a night-blue field with the outline of a pager receiving a call.

#include <QRectF>

class QPainter;

namespace qrv47::ui {

// `pager` is where the pager picture goes, inside `area`.
void paint_artwork(QPainter& painter, const QRectF& area, const QRectF& pager);

}  // namespace qrv47::ui
