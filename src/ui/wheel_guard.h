#pragma once
// The mouse wheel changes a drop-down list only while the list has the keyboard focus.  A
// wheel turned over a list on the way elsewhere would otherwise replace a setting (one notch
// over the prompt language replaces every customised prompt), so over a list without the
// focus it does nothing at all.  Installed once on the application, it covers every list of
// the window and its dialogs.
//
// A list must not take the focus from the wheel either: for a wheel event from the window
// system Qt hands the focus to a widget that accepts it by wheel (every list does, by
// default) before any event filter sees the event, and the list would then look focused.
// So every list takes the focus by Tab and click only.

#include <QObject>

class QWidget;

namespace qrv47::ui {

class WheelGuard : public QObject {
public:
    // Also takes the wheel's focus away from the lists that exist already.
    explicit WheelGuard(QObject* parent = nullptr);

    // Lists under `root` (and `root` itself) take the focus by Tab and click only.
    static void refuse_wheel_focus(QWidget* root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace qrv47::ui
