#include "fileio/pending_temps.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace qrv47::fileio {

namespace {

enum SlotState : int { kFree, kFilling, kReady };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX];
};

constexpr int kSlots = 16;
Slot slots[kSlots];

struct TermiosSlot {
    std::atomic<int> state{kFree};
    int fd = -1;
    termios settings{};
};
constexpr int kTermiosSlots = 8;
TermiosSlot terminals[kTermiosSlots];

// Takes a free slot of `table` and fills it with `fill`; -1 when all are taken.
template <typename SlotT, int N, typename Fill>
int take_slot(SlotT (&table)[N], Fill fill) {
    for (int i = 0; i < N; ++i) {
        int expected = kFree;
        if (!table[i].state.compare_exchange_strong(expected, kFilling)) continue;
        fill(table[i]);
        table[i].state.store(kReady);
        return i;
    }
    return -1;
}

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[3];

int signal_index(int sig) {
    for (int i = 0; i < 3; ++i)
        if (kSignals[i] == sig) return i;
    return -1;
}

// Async-signal-safe: unlink, tcsetattr, sigaction and raise only.
void on_terminating_signal(int sig, siginfo_t* info, void* context) {
    for (Slot& s : slots)
        if (s.state.load() == kReady) ::unlink(s.path);
    for (TermiosSlot& t : terminals)
        if (t.state.load() == kReady) ::tcsetattr(t.fd, TCSANOW, &t.settings);
    const int i = signal_index(sig);
    if (i < 0) return;
    const struct sigaction& old = previous[i];
    if (old.sa_flags & SA_SIGINFO) {
        if (old.sa_sigaction) old.sa_sigaction(sig, info, context);
        return;
    }
    if (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
        old.sa_handler(sig);
        return;
    }
    // The default action ends the process: restore it and let the signal do so once this
    // handler returns (it is blocked until then).
    ::sigaction(sig, &old, nullptr);
    ::raise(sig);
}

// Checked at every registration rather than once, so that a handler the application set
// meanwhile is chained to instead of lost, and one reset by someone else is put back.
void install_handlers() {
    static std::mutex mutex;
    std::lock_guard<std::mutex> hold(mutex);
    for (int i = 0; i < 3; ++i) {
        struct sigaction old {};
        if (::sigaction(kSignals[i], nullptr, &old) != 0) continue;
        if (old.sa_flags & SA_SIGINFO) {
            if (old.sa_sigaction == on_terminating_signal) continue;
        } else if (old.sa_handler == SIG_IGN) {
            continue;  // an ignored signal ends nothing
        }
        previous[i] = old;
        struct sigaction act {};
        act.sa_sigaction = on_terminating_signal;
        act.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&act.sa_mask);
        ::sigaction(kSignals[i], &act, nullptr);
    }
}

}  // namespace

PendingTemp::PendingTemp(const std::string& path) {
    install_handlers();
    if (path.size() >= PATH_MAX) return;
    slot_ = take_slot(slots, [&](Slot& s) { std::memcpy(s.path, path.c_str(), path.size() + 1); });
}

void PendingTemp::forget() {
    if (slot_ < 0) return;
    slots[slot_].state.store(kFree);
    slot_ = -1;
}

PendingTermios::PendingTermios(int fd, const termios& settings) {
    install_handlers();
    slot_ = take_slot(terminals, [&](TermiosSlot& t) {
        t.fd = fd;
        t.settings = settings;
    });
}

void PendingTermios::forget() {
    if (slot_ < 0) return;
    terminals[slot_].state.store(kFree);
    slot_ = -1;
}

}  // namespace qrv47::fileio
