#include "ui/wheel_guard.h"

#include <QComboBox>
#include <QEvent>

namespace qrv47::ui {

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return false;
    auto* list = qobject_cast<QComboBox*>(watched);
    if (!list || list->hasFocus()) return false;
    // Swallowed: neither the list nor the page behind it moves.
    event->ignore();
    return true;
}

}  // namespace qrv47::ui
