#include "ui/background_panel.h"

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

void BackgroundPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = tile_.width(), h = tile_.height();
    for (int col = 0; col <= width() / w; ++col)
        for (int row = 0; row <= height() / h; ++row) p.drawPixmap(col * w, row * h, tile_);
}

void BackgroundPanel::mouseMoveEvent(QMouseEvent*) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
}

}  // namespace qrv47::ui
