#pragma once
// One QApplication for the whole test program, made on first use.

#include <QApplication>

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

}  // namespace qrv47::ui::testing
