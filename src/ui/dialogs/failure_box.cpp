#include "ui/dialogs/failure_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace qrv47::ui {

void guard_failure_box(QMessageBox& box) {
    QApplication::beep();
    for (QAbstractButton* button : box.buttons()) button->setFocusPolicy(Qt::NoFocus);
    if (box.button(QMessageBox::Ok)) box.setDefaultButton(QMessageBox::Ok);
}

}  // namespace qrv47::ui
