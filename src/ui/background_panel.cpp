#include "ui/background_panel.h"

#include <QPaintEvent>
#include <QPainter>

namespace qrv47::ui {

namespace {
QPixmap make_tile() {
    QPixmap tile(24, 24);
    tile.fill(QColor(206, 214, 226));
    QPainter p(&tile);
    p.setPen(QColor(190, 199, 214));
    for (int i = 0; i < 24; i += 6) p.drawLine(i, 0, 0, i);
    for (int i = 6; i < 24; i += 6) p.drawLine(23, i, i, 23);
    p.setPen(QColor(222, 228, 236));
    p.drawPoint(12, 12);
    return tile;
}
}  // namespace

BackgroundPanel::BackgroundPanel(QWidget* parent) : QWidget(parent), tile_(make_tile()) {
    setObjectName(QStringLiteral("picTabBack"));
    setAccessibleName(QStringLiteral("Background"));
    setFocusPolicy(Qt::ClickFocus);
    setMouseTracking(true);
}

void BackgroundPanel::paintEvent(QPaintEvent* event) {
    // One tiled fill of the damaged area (tiles anchored at the panel's origin), rather than a
    // pixmap per tile over the whole panel.
    QPainter p(this);
    p.drawTiledPixmap(event->rect(), tile_, event->rect().topLeft());
}

void BackgroundPanel::mouseMoveEvent(QMouseEvent*) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

}  // namespace qrv47::ui
