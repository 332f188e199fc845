// How long the window's thread goes without painting while pagers are programmed: the longest
// gap between two paints and the 99th percentile of the time from one paint to the next, while
// the window asks for a paint every 16 ms.  Three runs on simulated pagers (kept as a real
// run keeps them, in a throwaway register):
//   one board    the batch dialog, the space bar once per pager;
//   four boards  the gang dialog, the space bar writing all four at once, round after round;
//   frozen       one board on PostgreSQL whose server is stopped (SIGSTOP) for two seconds
//                around one pager's register calls (needs QRV47_TEST_POSTGRES and QRV47_PG_DIR,
//                the throwaway server of scripts/postgres-test-server.sh; skipped without).
// Target: the longest gap at most 50 ms.
//
// Usage: window_paint_bench [pagers]     (default 20 per run; QT_QPA_PLATFORM as for Qt,
//                                         offscreen when unset)
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ui/application.h"
#include "ui/dialogs/gang_dialog.h"
#include "ui/main_window.h"
#include "ui/qt_operator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Boxes answered without a screen: a pager coming back is written over, anything else No.
class QuietOperator : public qrv47::ui::QtOperator {
protected:
    void show_message(const std::string&, qrv47::Icon, const std::string&) override {}
    bool show_question(const std::string& text, qrv47::Icon) override {
        return text.find("Write over it?") != std::string::npos;
    }
};

// Paint events of every widget, and a paint asked for every 16 ms of every visible window.
class PaintClock : public QObject {
public:
    PaintClock() {
        qApp->installEventFilter(this);
        ticker_.setInterval(16);
        QObject::connect(&ticker_, &QTimer::timeout, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible()) w->update();
        });
    }
    void start() {
        paints_.clear();
        ticker_.start();
    }
    // The longest gap and the 99th percentile of the frames, in ms.
    void stop(const char* run, int pagers, double seconds) {
        ticker_.stop();
        // The widgets of one repaint paint within a millisecond: one frame.
        std::vector<double> frames;
        for (std::size_t i = 1; i < paints_.size(); ++i) {
            const double gap =
                std::chrono::duration<double, std::milli>(paints_[i] - paints_[i - 1]).count();
            if (gap >= 1.0) frames.push_back(gap);
        }
        std::sort(frames.begin(), frames.end());
        const double longest = frames.empty() ? 0 : frames.back();
        const double p99 =
            frames.empty() ? 0 : frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
        std::printf(
            "%-12s %3d pagers in %6.2f s  frames %6zu  p99 %6.1f ms  longest gap %6.1f ms"
            "  %s\n",
            run, pagers, seconds, frames.size(), p99, longest,
            longest <= 50.0 ? "(target met)" : "(over the 50 ms target)");
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) paints_.push_back(Clock::now());
        return false;
    }

private:
    QTimer ticker_;
    std::vector<Clock::time_point> paints_;
};

// The throwaway PostgreSQL server (its postmaster and every process it started) stopped and
// let go: nothing of it answers meanwhile, as a hung server.
std::vector<int> server_processes(const std::string& pg_dir) {
    std::vector<int> pids;
    std::ifstream pidfile(pg_dir + "/data/postmaster.pid");
    int postmaster = 0;
    if (!(pidfile >> postmaster) || postmaster <= 0) return pids;
    pids.push_back(postmaster);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == postmaster)
            pids.push_back(std::stoi(name));
    }
    return pids;
}

struct Run {
    const char* name;
    std::vector<std::string> boards;  // two or more: the gang dialog
    std::string register_location;
    bool freeze = false;
};

// Opens the batch (capcode 1 increased, Write Mode, the space bar) and drives its dialog.
void run_window(const Run& r, int pagers, PaintClock& clock) {
    char tmpl[] = "/tmp/qrv47-paint-bench-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    QuietOperator op;
    qrv47::ui::AppOptions options;
    options.link.link = qrv47::LinkType::Usb;
    options.link.link_given = true;
    options.link.simulate = true;
    options.simulated_as_real = true;
    options.link.register_location =
        r.register_location.empty() ? folder + "/register.sqlite" : r.register_location;
    options.boards = r.boards;
    auto app = std::make_unique<qrv47::ui::Application>(op, options, folder);
    app->start_up();
    qrv47::ui::MainWindow& win = app->window();
    win.show();
    (void)QTest::qWaitForWindowExposed(&win);
    win.findChild<QCheckBox*>("optAuto1")->click();
    auto* write_mode = win.findChild<QRadioButton*>("WriteOpt");
    write_mode->click();
    write_mode->setFocus(Qt::TabFocusReason);

    std::atomic<bool> frozen{false};
    std::thread freezer;
    const auto started = Clock::now();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || QApplication::activeWindow() != dialog) return;
        // The batch dialog takes its first pager once the board has shown its capcodes.
        if (auto* write = dialog->findChild<QPushButton*>("cmdWrite"); write && !write->isEnabled())
            return;
        poll.stop();
        clock.start();
        if (auto* gang = qobject_cast<qrv47::ui::GangDialog*>(dialog)) {
            const int rounds = std::max(1, pagers / static_cast<int>(r.boards.size()));
            for (int round = 0; round < rounds; ++round) {
                QTest::keyClick(gang->focusWidget() ? gang->focusWidget() : gang, Qt::Key_Space);
                (void)QTest::qWaitFor([&] { return !gang->panel().any_busy(); }, 600000);
            }
            clock.stop(r.name, rounds * static_cast<int>(r.boards.size()),
                       std::chrono::duration<double>(Clock::now() - started).count());
            QTest::keyClick(gang->focusWidget() ? gang->focusWidget() : gang, Qt::Key_Escape);
            return;
        }
        // One good pager, one key: no box between pagers.
        if (auto* confirm = dialog->findChild<QCheckBox*>("chkConfirm"); confirm->isChecked())
            confirm->click();
        for (int pager = 0; pager < pagers; ++pager) {
            if (r.freeze && pager == pagers / 2) {
                // The server stops just before this pager's register calls and answers again
                // two seconds later; the window keeps painting meanwhile.
                const char* pg_dir = std::getenv("QRV47_PG_DIR");
                const std::vector<int> pids = server_processes(pg_dir ? pg_dir : "");
                for (int pid : pids) ::kill(pid, SIGSTOP);
                frozen = true;
                freezer = std::thread([pids, &frozen] {
                    std::this_thread::sleep_for(std::chrono::seconds(2));
                    for (int pid : pids) ::kill(pid, SIGCONT);
                    frozen = false;
                });
            }
            QWidget* button = dialog->findChild<QPushButton*>("cmdWrite");
            QTest::keyClick(button, Qt::Key_Space);
            // The board writes the pager on its own thread; the dialog waits for the next.
            (void)QTest::qWaitFor([&] { return !dialog->isVisible() || button->isEnabled(); },
                                  600000);
            if (!dialog->isVisible()) break;
        }
        clock.stop(r.name, pagers, std::chrono::duration<double>(Clock::now() - started).count());
        if (dialog->isVisible()) dialog->findChild<QPushButton*>("cmdExit")->click();
    });
    poll.start();
    QTest::keyClick(write_mode, Qt::Key_Space);
    if (freezer.joinable()) freezer.join();
    app.reset();
    std::filesystem::remove_all(folder);
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qapp(argc, argv);
    const int pagers = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    PaintClock clock;
    run_window({"one board", {}, {}, false}, pagers, clock);
    run_window({"four boards",
                {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/ttyUSB3"},
                {},
                false},
               pagers, clock);
    const char* postgres = std::getenv("QRV47_TEST_POSTGRES");
    const char* pg_dir = std::getenv("QRV47_PG_DIR");
    if (postgres && *postgres && pg_dir && *pg_dir)
        run_window({"frozen", {}, postgres, true}, pagers, clock);
    else
        std::printf(
            "frozen       skipped: start scripts/postgres-test-server.sh (QRV47_PG_DIR "
            "and QRV47_TEST_POSTGRES)\n");
    return 0;
}
