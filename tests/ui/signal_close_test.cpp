// SIGTERM and SIGINT close the window as its close button does, never in the middle of a
// pager: the handler only counts, and the window looks at the count from its own thread.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCloseEvent>
#include <QDialog>
#include <QWidget>

#include "qt_app.h"
#include "ui/signal_close.h"

namespace qrv47::ui {
namespace {

TEST(SignalClose, TheWindowClosesOncePagerAndDialogsAreDone) {
    testing::qt_app();
    QWidget window;
    window.show();
    QDialog dialog(&window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    bool busy = true;
    SignalClose closing(window, [&busy] { return busy; });
    closing.poll();
    EXPECT_TRUE(window.isVisible()) << "no signal yet";

    ::raise(SIGTERM);  // counted, not ending the process
    closing.poll();
    EXPECT_TRUE(dialog.isVisible()) << "a pager is being written";
    EXPECT_TRUE(window.isVisible());

    busy = false;
    closing.poll();
    EXPECT_FALSE(dialog.isVisible()) << "the dialog over the window first";
    EXPECT_TRUE(window.isVisible());
    closing.poll();
    EXPECT_FALSE(window.isVisible());
}

// A dialog that will not close (its operator kept it) keeps the window for that signal; the
// next signal asks again.
TEST(SignalClose, ADialogThatStaysKeepsTheWindow) {
    testing::qt_app();
    class Staying : public QDialog {
    public:
        using QDialog::QDialog;
        bool stay = true;

    protected:
        void closeEvent(QCloseEvent* e) override {
            if (stay) e->ignore();
        }
    };
    QWidget window;
    window.show();
    Staying dialog(&window);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    SignalClose closing(window, [] { return false; });
    ::raise(SIGINT);
    for (int i = 0; i < 3; ++i) closing.poll();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(window.isVisible());

    dialog.stay = false;
    ::raise(SIGINT);
    closing.poll();
    closing.poll();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
}  // namespace qrv47::ui
