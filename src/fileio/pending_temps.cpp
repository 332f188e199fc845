#include "fileio/pending_temps.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "fileio/terminating_signals.h"

namespace qrv47::fileio {

namespace {

// kClaimed is for good: the handler of a signal that ends the process undoes the slot.
enum SlotState : int { kFree, kFilling, kReady, kClaimed };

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

// Back to free unless a signal ending the process has claimed the slot: its handler is then
// undoing it, and the process goes before this thread may reuse the slot, or close the port
// whose settings it is putting back.
template <typename SlotT>
void release(SlotT& slot) {
    int expected = kReady;
    if (slot.state.compare_exchange_strong(expected, kFree)) return;
    for (;;) ::pause();
}

}  // namespace

PendingTemp::PendingTemp(const std::string& path) {
    install_terminating_handlers();
    if (path.size() >= PATH_MAX) return;
    slot_ = take_slot(slots, [&](Slot& s) { std::memcpy(s.path, path.c_str(), path.size() + 1); });
}

void PendingTemp::forget() {
    if (slot_ < 0) return;
    release(slots[slot_]);
    slot_ = -1;
}

PendingTermios::PendingTermios(int fd, const termios& settings) {
    install_terminating_handlers();
    slot_ = take_slot(terminals, [&](TermiosSlot& t) {
        t.fd = fd;
        t.settings = settings;
    });
}

void PendingTermios::forget() {
    if (slot_ < 0) return;
    release(terminals[slot_]);
    slot_ = -1;
}

// Each slot is claimed before it is read, so a thread forgetting or refilling it meanwhile
// cannot hand the handler half a path or another file's descriptor.
void undo_pending_for_exit() {
    for (Slot& s : slots) {
        int expected = kReady;
        if (s.state.compare_exchange_strong(expected, kClaimed)) ::unlink(s.path);
    }
    for (TermiosSlot& t : terminals) {
        int expected = kReady;
        if (t.state.compare_exchange_strong(expected, kClaimed))
            ::tcsetattr(t.fd, TCSANOW, &t.settings);
    }
}

}  // namespace qrv47::fileio
