/*
 * Paints the splash and About artwork and builds the white captions that sit on it. paint_artwork
 * saves and restores the painter around all its drawing, and sizes every part of the pager from
 * the `pager` rectangle, so the picture scales with it. artwork_label makes a child label placed
 * at a fixed rectangle. fit_one_line can then shrink that label's font to keep one line.
 */
#include "ui/artwork.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qrv47::ui {

void paint_artwork(QPainter& p, const QRectF& area, const QRectF& pager) {
    // Bracketed by restore at the end, so the caller's pen, brush, font and hints come back
    // unchanged.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(area.topLeft(), area.bottomRight());
    sky.setColorAt(0.0, QColor(10, 24, 64));
    sky.setColorAt(0.6, QColor(18, 58, 112));
    sky.setColorAt(1.0, QColor(12, 96, 128));
    p.fillRect(area, sky);

    // Faint grid lines, like a pager's dot-matrix display seen up close.
    p.setPen(QPen(QColor(255, 255, 255, 18), 1));
    // A twelfth of the height: at 240 px the step is 20, giving 11 lines, and none at the bottom
    // edge.
    const double step = area.height() / 12;
    for (double y = area.top() + step; y < area.bottom(); y += step)
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));

    // The pager: a rounded body, its display with a line of text, two buttons.
    const double r = pager.height() * 0.18;
    QLinearGradient body(pager.topLeft(), pager.bottomLeft());
    body.setColorAt(0.0, QColor(70, 78, 92));
    body.setColorAt(1.0, QColor(28, 32, 40));
    p.setPen(QPen(QColor(150, 170, 200), 1.2));
    p.setBrush(body);
    p.drawRoundedRect(pager, r, r);

    // The display is inset 10% on each side and starts 14% down, taking 46% of the pager's height.
    const QRectF lcd(pager.left() + pager.width() * 0.1, pager.top() + pager.height() * 0.14,
                     pager.width() * 0.8, pager.height() * 0.46);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 196, 150));
    p.drawRoundedRect(lcd, 3, 3);
    p.setPen(QColor(30, 60, 40));
    QFont font(QStringLiteral("Liberation Mono"));
    font.setBold(true);
    // The text is 42% of the display's height, never under 6 px; a 20 px display gives 8 px.
    font.setPixelSize(qMax(6, static_cast<int>(lcd.height() * 0.42)));
    p.setFont(font);
    p.drawText(lcd, Qt::AlignCenter, QStringLiteral("QRV47"));

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 210, 225));
    // Button diameter and top edge; the two buttons centre on a quarter and three quarters of the
    // width.
    const double b = pager.height() * 0.14;
    const double by = pager.top() + pager.height() * 0.72;
    p.drawEllipse(QRectF(pager.left() + pager.width() * 0.25 - b / 2, by, b, b));
    p.drawEllipse(QRectF(pager.left() + pager.width() * 0.75 - b / 2, by, b, b));

    // Radio waves arriving at the pager's top right corner.
    const QPointF corner(pager.right() - pager.width() * 0.1, pager.top());
    // Three arcs with radii 0.22, 0.44 and 0.66 of the height and alpha 180, 130 and 80, so outer
    // waves fade; the angles are sixteenths of a degree, giving a quarter circle.
    for (int i = 1; i <= 3; ++i) {
        const double radius = pager.height() * 0.22 * i;
        p.setPen(QPen(QColor(255, 210, 90, 230 - 50 * i), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(corner.x() - radius, corner.y() - radius, 2 * radius, 2 * radius), 0,
                  90 * 16);
    }
    p.restore();
}

QLabel* artwork_label(QWidget* parent, const char* name, const QString& text, const char* family,
                      int point_size, bool bold, QRect where) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // Line breaks become spaces and runs of spaces collapse.
    label->setAccessibleName(
        QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
    QFont font(QString::fromLatin1(family));
    font.setPointSize(point_size);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(where);
    return label;
}

void fit_one_line(QLabel* label) {
    // Wrapping is turned off first, so the text is measured as a single line.
    label->setWordWrap(false);
    QFont font = label->font();
    constexpr double kSmallest = 6;
    // Half-point steps stop once the text fits or the size reaches 6; a pixel-sized font reports
    // -1 and is left as it is.
    while (font.pointSizeF() > kSmallest &&
           QFontMetricsF(font).horizontalAdvance(label->text()) > label->width())
        font.setPointSizeF(font.pointSizeF() - 0.5);
    label->setFont(font);
}

}  // namespace qrv47::ui
