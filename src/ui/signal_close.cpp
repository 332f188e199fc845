#include "ui/signal_close.h"

#include <QApplication>
#include <QWidget>

namespace qrv47::ui {

SignalClose::SignalClose(QWidget& window, std::function<bool()> busy)
    : window_(window), busy_(std::move(busy)) {
    // The handler may not touch Qt: the window looks at its count from its own thread.
    timer_.setInterval(200);
    connect(&timer_, &QTimer::timeout, this, &SignalClose::poll);
    timer_.start();
}

void SignalClose::poll() {
    const int requests = fileio::GracefulStop::requests();
    if (requests <= answered_) return;
    if (busy_ && busy_()) return;  // looked at again once the pager is done
    // The dialogs over the window first, the innermost first: the next look closes the next.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != &window_) {
        // One that would not close (it asked, and was told to stay) keeps the window too.
        if (modal == tried_) {
            answered_ = requests;
            tried_ = nullptr;
            return;
        }
        tried_ = modal;
        modal->close();
        return;
    }
    answered_ = requests;
    window_.close();
}

}  // namespace qrv47::ui
