#include "fileio/terminating_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <mutex>

#include "fileio/pending_temps.h"

namespace qrv47::fileio {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCount = 3;

// Only atomics the processor handles without a lock may be touched by the handler.
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<int> g_graceful{0};  // GracefulStop objects alive
std::atomic<int> g_requests{0};  // SIGINT/SIGTERM since the first of them began

// The handler each signal had before ours, which we chain to.  Two copies: a reinstall writes
// the one the handler is not reading and then switches, so the handler never reads a half
// written action.
struct sigaction g_previous[kCount][2];
std::atomic<int> g_current[kCount];

int signal_index(int sig) {
    for (int i = 0; i < kCount; ++i)
        if (kSignals[i] == sig) return i;
    return -1;
}

bool ignores(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN;
}

bool asks_to_stop(int sig) {
    return sig == SIGINT || sig == SIGTERM;
}

// Restores the signal's previous action (the default here) and delivers it again: the process
// ends of it, as it would have without us.
void end_with(int sig, const struct sigaction& previous) {
    undo_pending_for_exit();
    ::sigaction(sig, &previous, nullptr);
    sigset_t only{};
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
}

// Async-signal-safe: atomics, sigaction, pthread_sigmask, raise, and through
// undo_pending_for_exit unlink and tcsetattr.
void on_terminating_signal(int sig, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const int i = signal_index(sig);
    if (i >= 0) {
        if (asks_to_stop(sig) && g_graceful.load() > 0 &&
            g_requests.fetch_add(1) + 1 < GracefulStop::kEndsProcess) {
            errno = saved_errno;
            return;
        }
        const struct sigaction& previous = g_previous[i][g_current[i].load()];
        if (ignores(previous)) {
            // Heard only to stop gracefully; beyond that it is ignored, as before us.
        } else if (previous.sa_flags & SA_SIGINFO) {
            if (previous.sa_sigaction) previous.sa_sigaction(sig, info, context);
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(sig);
        } else {
            end_with(sig, previous);
        }
    }
    errno = saved_errno;
}

std::mutex g_install;

// Under g_install.  Without SA_RESTART while a stop is graceful: a wait for the operator's
// Enter ends at the first Ctrl+C instead of going on.  A stop request is heard then even where
// the process was started ignoring it (a shell's background job ignores SIGINT), and ignored
// again afterwards.
void install() {
    const bool graceful = g_graceful.load() > 0;
    const int flags = SA_SIGINFO | (graceful ? 0 : SA_RESTART);
    for (int i = 0; i < kCount; ++i) {
        struct sigaction old {};
        if (::sigaction(kSignals[i], nullptr, &old) != 0) continue;
        const bool wanted = graceful && asks_to_stop(kSignals[i]);
        const bool ours = (old.sa_flags & SA_SIGINFO) && old.sa_sigaction == on_terminating_signal;
        if (ours) {
            const struct sigaction& previous = g_previous[i][g_current[i].load()];
            if (ignores(previous) && !wanted) {
                ::sigaction(kSignals[i], &previous, nullptr);
                continue;
            }
            if ((old.sa_flags & SA_RESTART) == (flags & SA_RESTART)) continue;
        } else {
            if (ignores(old) && !wanted) continue;  // an ignored signal ends nothing
            const int next = 1 - g_current[i].load();
            g_previous[i][next] = old;
            g_current[i].store(next);
        }
        struct sigaction act {};
        act.sa_sigaction = on_terminating_signal;
        act.sa_flags = flags;
        sigemptyset(&act.sa_mask);
        ::sigaction(kSignals[i], &act, nullptr);
    }
}

}  // namespace

// Checked at every call rather than once, so that a handler the application set meanwhile is
// chained to instead of lost, and one reset by someone else is put back.
void install_terminating_handlers() {
    std::lock_guard<std::mutex> hold(g_install);
    install();
}

GracefulStop::GracefulStop() {
    std::lock_guard<std::mutex> hold(g_install);
    if (g_graceful.fetch_add(1) == 0) g_requests.store(0);
    install();
}

GracefulStop::~GracefulStop() {
    std::lock_guard<std::mutex> hold(g_install);
    g_graceful.fetch_sub(1);
    install();
}

int GracefulStop::requests() {
    return g_requests.load();
}

}  // namespace qrv47::fileio
