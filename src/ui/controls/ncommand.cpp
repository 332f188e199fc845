/*
 * Paints the captioned button and works out the colour and place of its caption. PressButton
 * supplies the pressed state and the repaints on focus, and button_metrics supplies the centring
 * and the rule that maps a state to a colour.
 */
#include "ui/controls/ncommand.h"

#include <QLinearGradient>
#include <QPainter>

#include "ui/controls/button_metrics.h"

namespace qrv47::ui {

QColor from_bgr(std::uint32_t c) {
    // The low byte is red, the next green and the third blue; the top byte is ignored, so 0x0000FF
    // gives pure red.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

Ncommand::Ncommand(const QString& caption, QWidget* parent)
    : PressButton(parent), caption_(caption), up_(kDefaultUpColour), down_(kDefaultDownColour) {
    setAccessibleName(caption);
}

void Ncommand::setCaption(const QString& caption) {
    caption_ = caption;
    setAccessibleName(caption);
    update();
}

void Ncommand::setUpColor(std::uint32_t colour) {
    up_ = colour;
    // Repaints at once, while setDnColor does not, so a new down colour shows only on a later
    // repaint such as the next press.
    update();
}

std::uint32_t Ncommand::captionColour() const {
    return caption_colour(isEnabled(), pressed(), up_, down_);
}

QRect Ncommand::captionRect() const {
    const QFontMetrics fm(font());
    const QSize text = fm.size(0, caption_);
    // The caption is centred over the whole widget, so a caption wider than the button gets a
    // negative left offset.
    const Offset at = centred_caption(width(), height(), text.width(), text.height());
    return QRect(QPoint(at.left, at.top), text);
}

QSize Ncommand::sizeHint() const {
    const QFontMetrics fm(font());
    // Leaves 8 pixels beside the caption on each side and 4 above and below it.
    return fm.size(0, caption_) + QSize(16, 8);
}

void Ncommand::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor base = pressed() ? QColor(110, 160, 215) : QColor(60, 100, 150);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, base.lighter(130));
    g.setColorAt(1, base.darker(115));
    p.setBrush(g);
    p.setPen(QPen(QColor(200, 220, 240), 1));
    p.drawRoundedRect(r, 3, 3);
    p.setPen(from_bgr(captionColour()));
    p.setFont(font());
    p.drawText(captionRect(), Qt::AlignCenter, caption_);
    if (hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(2, 2, -2, -2), 2, 2);
    }
}

}  // namespace qrv47::ui
