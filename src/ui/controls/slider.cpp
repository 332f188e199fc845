/*
 * Widget side of the contrast slider. It converts pixel positions to twips for SliderModel, paints
 * the groove, thumb, focus mark and border from the model's numbers, and turns mouse and key input
 * into model calls. Every change of value goes through moved(), which repaints, reports the new
 * value to accessibility and raises changed(). A press off the thumb jumps the thumb there; a
 * press on it only starts a drag that later move events follow.
 */
#include "ui/controls/slider.h"

#include <qdrawutil.h>
#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>

namespace qrv47::ui {

namespace {

// One twip in pixels, used to turn the model's thumb edge and length back into pixels.
constexpr double kTwip = 1.0 / kTwipsPerPixel;

// The platform's edge codes: raised 5, sunken 10, etched 6, bump 9.
void draw_edge(QPainter& p, const QRect& r, int style, const QPalette& pal) {
    switch (style) {
        case 5:
            qDrawWinPanel(&p, r, pal, false);
            break;
        case 10:
            qDrawWinPanel(&p, r, pal, true);
            break;
        case 6:
            qDrawShadeRect(&p, r, pal, true, 1, 0);
            break;
        case 9:
            qDrawShadeRect(&p, r, pal, false, 1, 0);
            break;
        default:
            // Any other non-zero code gets a plain dark outline; 0 draws no border.
            if (style != 0) qDrawPlainRect(&p, r, pal.color(QPalette::Dark));
            break;
    }
}

}  // namespace

Slider::Slider(QWidget* parent) : QWidget(parent), colour_(palette().color(QPalette::Button)) {
    setFocusPolicy(Qt::StrongFocus);
    // Uses the widget's size before layout; resizeEvent keeps the model's track length current
    // afterwards.
    model_.set_size(width() * kTwipsPerPixel, height() * kTwipsPerPixel);
}

void Slider::setMinimum(int m) {
    model_.set_minimum(m);
    update();
}

void Slider::setMaximum(int m) {
    model_.set_maximum(m);
    update();
}

void Slider::setValue(int v) {
    model_.set_value(v);
    // Raises changed() even when the value was already v, because the model counts every
    // assignment as a change.
    moved();
}

void Slider::setSliderWidth(int twips) {
    model_.set_slider_width(twips);
    update();
}

void Slider::setOrientation(int o) {
    model_.set_orientation(o);
    update();
}

void Slider::setBorderStyle(int style) {
    border_style_ = style;
    update();
}

void Slider::setSliderColor(const QColor& colour) {
    colour_ = colour;
    update();
}

void Slider::resizeEvent(QResizeEvent*) {
    model_.set_size(width() * kTwipsPerPixel, height() * kTwipsPerPixel);
}

double Slider::along_track(const QPointF& p) const {
    // Example: x = 10.5 pixels on a horizontal slider is 157.5 twips from the left end.
    return (model_.orientation() == SliderModel::Vertical ? p.y() : p.x()) * kTwipsPerPixel;
}

QRectF Slider::thumb_rect() const {
    // The thumb spans the control across the track, less the one pixel the groove layout keeps.
    const double edge = model_.thumb_edge() * kTwip;
    const double length = model_.slider_width() * kTwip;
    // Example: a 315-twip thumb at edge 150 on a horizontal slider spans pixels 10 to 31, across
    // the full height less one.
    if (model_.orientation() == SliderModel::Vertical) return {0, edge, width() - 1.0, length};
    return {edge, 0, length, height() - 1.0};
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPalette& pal = palette();
    const bool vertical = model_.orientation() == SliderModel::Vertical;
    // The groove: a shadow line with a highlight beside it, one pixel in from each end.
    const int w = width() - 1, h = height() - 1;
    if (vertical) {
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(w / 2, 1, w / 2, h - 1);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(w / 2 + 1, 1, w / 2 + 1, h - 1);
    } else {
        p.setPen(pal.color(QPalette::Dark));
        p.drawLine(1, h / 2, w - 1, h / 2);
        p.setPen(pal.color(QPalette::Light));
        p.drawLine(1, h / 2 + 1, w - 1, h / 2 + 1);
    }
    const QRect thumb = thumb_rect().toAlignedRect();
    QPalette thumb_pal = pal;
    thumb_pal.setColor(QPalette::Button, colour_);
    // The thumb is filled with colour_ before its bevel is drawn over it.
    p.fillRect(thumb, colour_);
    qDrawWinButton(&p, thumb, thumb_pal, false);
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(thumb.adjusted(2, 2, -3, -3));
    }
    // Drawn last, so the border lies over the ends of the groove and the thumb.
    draw_edge(p, rect(), border_style_, pal);
}

void Slider::mousePressEvent(QMouseEvent* event) {
    const double at = along_track(event->position());
    if (model_.on_thumb(at)) {
        // A press on the thumb only picks it up.
        dragging_ = true;
        return;
    }
    model_.press(at);
    moved();
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    // Only a drag that began on the thumb moves it, and only while the left button alone is held.
    if (!dragging_ || event->buttons() != Qt::LeftButton) return;
    model_.press(along_track(event->position()));
    moved();
}

void Slider::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

int Slider::pageStep() const {
    // Example: a range of 0 to 100 gives (100 + 3) / 4 = 25; a range of 0 to 2 gives 1.
    return std::max(1, (maximum() - minimum() + 3) / 4);
}

void Slider::keyPressEvent(QKeyEvent* event) {
    // Right and Up go towards Max on either orientation, as the value reads.
    const int v = value();
    int to = v;
    switch (event->key()) {
        case Qt::Key_Right:
        case Qt::Key_Up:
            to = v + 1;
            break;
        case Qt::Key_Left:
        case Qt::Key_Down:
            to = v - 1;
            break;
        case Qt::Key_PageUp:
            to = v + pageStep();
            break;
        case Qt::Key_PageDown:
            to = v - pageStep();
            break;
        case Qt::Key_Home:
            to = minimum();
            break;
        case Qt::Key_End:
            to = maximum();
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Page keys can overshoot, so the target is clamped back into the range.
    to = std::clamp(to, minimum(), maximum());
    // A key that cannot move the thumb further is no change of the contrast.
    if (to != v) setValue(to);
}

void Slider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void Slider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void Slider::moved() {
    update();
    // A screen reader hears the value the thumb now stands for.
    QAccessibleValueChangeEvent heard(this, value());
    QAccessible::updateAccessibility(&heard);
    emit changed();
}

}  // namespace qrv47::ui
