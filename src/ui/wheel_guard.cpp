#include "ui/wheel_guard.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace qrv47::ui {

namespace {
void refuse(QComboBox* list) {
    if (list->focusPolicy() == Qt::WheelFocus) list->setFocusPolicy(Qt::StrongFocus);
}
}  // namespace

WheelGuard::WheelGuard(QObject* parent) : QObject(parent) {
    for (QWidget* w : QApplication::topLevelWidgets()) refuse_wheel_focus(w);
}

void WheelGuard::refuse_wheel_focus(QWidget* root) {
    if (auto* list = qobject_cast<QComboBox*>(root)) refuse(list);
    for (QComboBox* list : root->findChildren<QComboBox*>()) refuse(list);
}

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    // Every widget is polished before it first shows: lists made later are caught here.
    if (event->type() == QEvent::Polish) {
        if (auto* list = qobject_cast<QComboBox*>(watched)) refuse(list);
        return false;
    }
    if (event->type() != QEvent::Wheel) return false;
    auto* list = qobject_cast<QComboBox*>(watched);
    if (!list || list->hasFocus()) return false;
    // Swallowed: neither the list nor the page behind it moves.
    event->ignore();
    return true;
}

}  // namespace qrv47::ui
