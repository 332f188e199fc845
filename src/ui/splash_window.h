#pragma once
// The splash window: the first window the program shows.  500 ms after it appears it asks for
// the main window; the main window's load step starts its closing timer, and it closes 5 s
// later, or when the load step finishes if that takes longer.  The busy pointer shows while it
// is up.

#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "common/link_type.h"

namespace qrv47::ui {

// A one-shot timer; tests replace it to run the hand-over without waiting.
class OneShotTimer {
public:
    virtual ~OneShotTimer() = default;
    virtual void start(int milliseconds, std::function<void()> fire) = 0;
};

class QtOneShotTimer : public OneShotTimer {
public:
    void start(int milliseconds, std::function<void()> fire) override;

private:
    QTimer timer_;
    std::function<void()> fire_;
};

class SplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowMainMs = 500;
    static constexpr int kCloseMs = 5000;

    // `show_main` shows the main window (which then runs its load step).
    SplashWindow(LinkType link, std::function<void()> show_main,
                 std::unique_ptr<OneShotTimer> show_timer = std::make_unique<QtOneShotTimer>(),
                 std::unique_ptr<OneShotTimer> close_timer = std::make_unique<QtOneShotTimer>());
    ~SplashWindow() override;

    // Shows the splash on top with the busy pointer and starts the 500 ms timer.
    void start();
    // The main window's load step has started: the closing timer starts now.
    void load_started();
    // The load step has ended; if the closing timer already fired, the splash closes now.
    void load_finished();

    // A message box is about to show: the splash, always on top, would hide it and the load
    // step would wait for a box nobody can see, so it closes now.
    void give_way();

    bool closing_timer_started() const { return closing_started_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void closing_timer_fired();
    void restore_pointer();

    std::function<void()> show_main_;
    std::unique_ptr<OneShotTimer> show_timer_;
    std::unique_ptr<OneShotTimer> close_timer_;
    bool closing_started_ = false;
    bool close_due_ = false;
    bool loading_ = false;
    bool busy_pointer_ = false;
};

}  // namespace qrv47::ui
