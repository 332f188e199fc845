#include "ui/dialogs/failure_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

namespace qrv47::ui {

namespace {

// Swallows the space bar on its way to the box's buttons (a message box gives its default
// button the focus whatever that button's focus policy says).
class SpaceBarStop : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type t = event->type();
        if ((t == QEvent::KeyPress || t == QEvent::KeyRelease) &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

void guard_failure_box(QMessageBox& box) {
    QApplication::beep();
    if (box.button(QMessageBox::Ok)) box.setDefaultButton(QMessageBox::Ok);
    auto* stop = new SpaceBarStop(&box);
    box.installEventFilter(stop);
    for (QAbstractButton* button : box.buttons()) {
        button->setFocusPolicy(Qt::NoFocus);
        button->installEventFilter(stop);
    }
}

}  // namespace qrv47::ui
