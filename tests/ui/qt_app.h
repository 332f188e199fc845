#pragma once
// One QApplication for the whole test program, made on first use.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

namespace qrv47::ui::testing {

inline QApplication& qt_app() {
    static int argc = 1;
    static char name[] = "ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        auto* a = new QApplication(argc, argv);
        return a;
    }();
    return *app;
}

// Types into a box as a person does: clicks into it, selects all and replaces it.
inline void replace_typed(QLineEdit* box, const QString& text) {
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

}  // namespace qrv47::ui::testing
