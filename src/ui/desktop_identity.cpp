/*
 * Gives the application the id that QRV47_APP_ID expands to, as both its desktop file name and its
 * application name.
 */
#include "ui/desktop_identity.h"

#include <QGuiApplication>

namespace qrv47::ui {

const char* desktop_entry_id() {
    return QRV47_APP_ID;
}

void identify_to_desktop() {
    const QString id = QString::fromLatin1(desktop_entry_id());
    QGuiApplication::setDesktopFileName(id);
    QCoreApplication::setApplicationName(id);
}

}  // namespace qrv47::ui
