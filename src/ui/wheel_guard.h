#pragma once
// The mouse wheel changes a drop-down list only while the list has the keyboard focus.  A
// wheel turned over a list on the way elsewhere would otherwise replace a setting (one notch
// over the prompt language replaces every customised prompt), so over a list without the
// focus it does nothing at all.  Installed once on the application, it covers every list of
// the window and its dialogs.

#include <QObject>

namespace qrv47::ui {

class WheelGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qrv47::ui
