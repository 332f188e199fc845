#pragma once
// The splash and About windows' artwork, painted at run time so it stays sharp at any scale:
// a night-blue field with the outline of a pager receiving a call.

#include <QRect>
#include <QRectF>
#include <QString>

class QLabel;
class QWidget;

class QPainter;

namespace qrv47::ui {

// `pager` is where the pager picture goes, inside `area`.
void paint_artwork(QPainter& painter, const QRectF& area, const QRectF& pager);

// A white caption standing on the artwork, in the face and size given.
QLabel* artwork_label(QWidget* parent, const char* name, const QString& text, const char* family,
                      int point_size, bool bold, QRect where);

// A caption that must stay on one line within its width (a product name that is longer on
// one link than the other): its font shrinks until the text fits.
void fit_one_line(QLabel* label);

}  // namespace qrv47::ui
