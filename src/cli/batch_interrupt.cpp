/*
 * Counts SIGINT and SIGTERM in a flag that only the handler increments. The constructor resets the
 * count and installs the handler, saving the old actions. The destructor restores them. One signal
 * asks for a stop, two for an abort.
 */
#include "cli/batch_interrupt.h"

#include <signal.h>

namespace qrv47::cli {

namespace {

volatile sig_atomic_t g_signals = 0;
struct sigaction g_old_int, g_old_term;

void on_signal(int) {
    // Capped at 2, since no higher count changes either answer.
    if (g_signals < 2) g_signals = g_signals + 1;
}

}  // namespace

BatchInterrupt::BatchInterrupt() {
    g_signals = 0;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait for the operator's Enter ends at once.
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, &g_old_int);
    sigaction(SIGTERM, &sa, &g_old_term);
}

BatchInterrupt::~BatchInterrupt() {
    sigaction(SIGINT, &g_old_int, nullptr);
    sigaction(SIGTERM, &g_old_term, nullptr);
}

bool BatchInterrupt::stop_requested() {
    return g_signals >= 1;
}

bool BatchInterrupt::abort_requested() {
    return g_signals >= 2;
}

}  // namespace qrv47::cli
