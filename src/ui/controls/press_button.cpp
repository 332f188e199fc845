/*
 * Shared press logic of the picture-faced buttons. Mouse, key and enable events set pressed_ or
 * emit clicked, and each change of state calls update so that a subclass's paintEvent redraws the
 * face.
 */
#include "ui/controls/press_button.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace qrv47::ui {

PressButton::PressButton(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

void PressButton::mousePressEvent(QMouseEvent*) {
    pressed_ = true;
    update();
}

void PressButton::mouseReleaseEvent(QMouseEvent* e) {
    const bool was = pressed_;
    pressed_ = false;
    update();
    // Only a press that began on this button and a left release inside it counts; dragging off
    // before release clears the face without a click.
    if (was && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void PressButton::click() {
    if (isEnabled()) emit clicked();
}

void PressButton::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        click();
        return;
    }
    QWidget::keyPressEvent(e);
}

void PressButton::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    update();
}

void PressButton::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

void PressButton::changeEvent(QEvent* e) {
    // A disabled widget gets no mouse events, so it keeps its released face.
    if (e->type() == QEvent::EnabledChange) {
        pressed_ = false;
        update();
    }
    QWidget::changeEvent(e);
}

}  // namespace qrv47::ui
