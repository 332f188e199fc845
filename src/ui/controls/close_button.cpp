#include "ui/controls/close_button.h"

#include <QPainter>

#include "ui/controls/button_metrics.h"

namespace qrv47::ui {

CloseButton::CloseButton(QWidget* parent) : PressButton(parent) {
    setObjectName(QStringLiteral("Close1"));
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
    setFixedSize(kCloseWidthPixels, kCloseHeightPixels);
}

QSize CloseButton::sizeHint() const {
    return {kCloseWidthPixels, kCloseHeightPixels};
}

void CloseButton::resizeEvent(QResizeEvent*) {
    // Whatever size the host asks for, the button keeps its own.
    if (width() != kCloseWidthPixels || height() != kCloseHeightPixels)
        resize(kCloseWidthPixels, kCloseHeightPixels);
}

void CloseButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setBrush(pressed() ? QColor(90, 140, 220) : QColor(30, 80, 180));
    p.setPen(QPen(QColor(200, 215, 240), 1));
    p.drawEllipse(r);
    p.setPen(QPen(Qt::white, 2));
    const QPointF c = r.center();
    const double d = 3.5;
    p.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
    p.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
    if (hasFocus()) {
        // The keyboard's mark must show on a blue button on any background: a bright ring
        // round the button and a dark one inside it.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 190, 0), 2));
        p.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(QPen(QColor(0, 0, 0), 1));
        p.drawEllipse(r.adjusted(2.5, 2.5, -2.5, -2.5));
    }
}

}  // namespace qrv47::ui
