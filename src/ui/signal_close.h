#pragma once
// SIGINT and SIGTERM (a Ctrl+C in the terminal that started the window, a logout, kill) close
// the window as its close button does, once no pager is being written: the signal handler only
// counts them (fileio::GracefulStop), so a transfer in progress finishes over a port still set
// as it needs, and the port and the temporaries are put back on the normal way out.  Dialogs
// over the window close first, one at a time, each as its own close button closes it.  Unsaved
// changes are asked about as ever; a third signal ends the process at once.

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "fileio/terminating_signals.h"

namespace qrv47::ui {

class SignalClose : public QObject {
public:
    // `busy`: a pager is being written (the window then waits for it).
    SignalClose(QWidget& window, std::function<bool()> busy);

    // One look at the signals counted so far (the timer's work; tests call it directly).
    void poll();

private:
    QWidget& window_;
    std::function<bool()> busy_;
    fileio::GracefulStop graceful_;
    QTimer timer_;
    int answered_ = 0;         // the requests the window has acted on
    QPointer<QWidget> tried_;  // the dialog last asked to close
};

}  // namespace qrv47::ui
