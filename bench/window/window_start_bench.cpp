// Cold start of the window to its first paint, and its peak memory, each as a ratio to a bare
// Qt window (one widget of the same client size showing one line of text) started the same way
// in the same run.  The bare window shows text because any real window does: both then pay for
// loading the font database, and the ratio shows what the window itself costs.
//
// Every start is a fresh process (this program run again with --child), so each pays for
// loading and initialising Qt; the parent times from fork to the child's report of its first
// paint and takes the child's peak resident size from wait4.  Both kinds are started in turn,
// so a busy machine slows both alike.
//
// Usage: window_start_bench [runs]      (default 10 of each; QT_QPA_PLATFORM as for Qt)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/application.h"
#include "ui/background_panel.h"

namespace {

double now_ms() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Reports the end of the first paint of a window on `fd` and ends the process.  The paint of
// the watched widget starts the window's repaint; the report waits until the whole repaint (its
// child widgets too) has finished and been flushed.  It filters the application's events, so that
// it sees the paint before the window's own filter does: what the window starts after its first
// paint is queued behind the report and not counted.
class FirstPaint : public QObject {
public:
    FirstPaint(int fd, QWidget* watched) : fd_(fd), watched_(watched) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == watched_ && e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [fd = fd_] {
                const double t = now_ms();
                if (write(fd, &t, sizeof t) != sizeof t) std::_Exit(3);
                std::_Exit(0);
            });
        }
        return false;
    }

private:
    int fd_;
    QWidget* watched_;
    bool seen_ = false;
};

int child(bool window, int fd) {
    int argc = 1;
    char name[] = "window_start_bench";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    if (!window) {
        QLabel bare(QStringLiteral("qrv47"));
        bare.resize(634, 450);
        FirstPaint report(fd, &bare);
        bare.show();
        return app.exec();
    }
    // The window as qrv47 starts it (see its main), on a simulated pager and an empty program
    // folder.
    char tmpl[] = "/tmp/qrv47-bench-XXXXXX";
    const std::string folder = mkdtemp(tmpl);
    qrv47::ui::QtOperator op;
    qrv47::ui::AppOptions options;
    options.link.simulate = true;
    qrv47::ui::Application session(op, options, folder);
    session.start_editor();
    FirstPaint report(fd, session.window().background());
    session.window().show();
    session.start_link_after_first_paint();
    const int status = app.exec();
    std::filesystem::remove_all(folder);
    return status;
}

struct Sample {
    double ms;
    long peak_kb;
};

Sample run(const char* self, bool window) {
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execl(self, self, "--child", window ? "window" : "bare", fd.c_str(), nullptr);
        std::_Exit(4);
    }
    close(fds[1]);
    double painted = 0;
    const bool got = read(fds[0], &painted, sizeof painted) == sizeof painted;
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a %s start failed\n", window ? "window" : "bare");
        std::exit(1);
    }
    return {painted - start, usage.ru_maxrss};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return child(std::strcmp(argv[2], "window") == 0, std::atoi(argv[3]));
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::vector<double> bare_ms, window_ms, bare_kb, window_kb;
    for (int i = 0; i < runs; ++i) {
        const Sample b = run(argv[0], false);
        const Sample w = run(argv[0], true);
        bare_ms.push_back(b.ms);
        window_ms.push_back(w.ms);
        bare_kb.push_back(double(b.peak_kb));
        window_kb.push_back(double(w.peak_kb));
    }
    const double bm = median(bare_ms), wm = median(window_ms);
    const double bk = median(bare_kb), wk = median(window_kb);
    std::printf(
        "start to first paint (median of %d): bare Qt window %.1f ms, qrv47 %.1f ms, "
        "ratio %.2f (target <= 1.5)\n",
        runs, bm, wm, wm / bm);
    std::printf(
        "peak memory (median): bare Qt window %.0f KiB, qrv47 %.0f KiB, ratio %.2f "
        "(target <= 1.3)\n",
        bk, wk, wk / bk);
    return 0;
}
