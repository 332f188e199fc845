/*
 * Gang-programming panel state: one slot per board port, which boards a key press writes, and the
 * run's totals. The slots are built once from the port list, so slot i is board i+1. `ended_` runs
 * parallel to `slots_`. The front end's callbacks move each slot through writing(), status(),
 * progress() and started(), then ended() for the pager, and finally done() when the board is idle
 * again. writing() clears the slot's `ended_` flag, ended() sets it, and done() reads it to decide
 * whether a failure still needs to be counted. The totals are summed over the slots' own counters
 * each time they are asked for.
 */
#include "editor/gang_panel.h"

#include "editor/programming_dialog.h"
#include "programming/operations.h"

namespace qrv47::editor {

namespace {
constexpr const char* kDeclined = "Declined: nothing was written over the pager";
}  // namespace

// Ports become slots in the order given, so the index of a port in `ports` is its slot. `ended_`
// is sized to match, so any slot index is also valid there.
GangPanel::GangPanel(std::vector<std::string> ports) {
    for (std::string& p : ports) {
        BoardSlot slot;
        slot.port = std::move(p);
        slots_.push_back(std::move(slot));
    }
    ended_.assign(slots_.size(), false);
}

// Linear search. If a port is listed twice, the first slot with that port wins.
int GangPanel::slot_of(const std::string& port) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].port == port) return static_cast<int>(i);
    return -1;
}

std::vector<int> GangPanel::boards_for_key(char key) const {
    std::vector<int> boards;
    if (key == ' ') {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].state == BoardState::Idle) boards.push_back(static_cast<int>(i));
    } else if (key >= '1' && key <= '9') {
        // Example: key '3' gives index 2, the third board. A digit beyond the number of slots, or
        // a busy board, adds nothing.
        const std::size_t i = static_cast<std::size_t>(key - '1');
        if (i < slots_.size() && slots_[i].state == BoardState::Idle)
            boards.push_back(static_cast<int>(i));
    }
    return boards;
}

void GangPanel::writing(int slot) {
    // at() throws std::out_of_range for a slot outside the vector; every per-slot method here
    // indexes this way.
    BoardSlot& s = slots_.at(static_cast<std::size_t>(slot));
    s.state = BoardState::Writing;
    s.progress = 0;
    s.outcome.clear();
    s.failed = false;
    s.declined = false;
    // Clearing this lets done() tell whether this pager's end has been counted by ended(). The
    // capcodes stay from the last pager until started() replaces them.
    ended_.at(static_cast<std::size_t>(slot)) = false;
}

void GangPanel::status(int slot, const std::string& text) {
    BoardSlot& s = slots_.at(static_cast<std::size_t>(slot));
    // A status arriving after done() has made the board idle must not make it busy again.
    if (s.state == BoardState::Idle) return;
    // rfind at position 0 is a prefix test: "Verifying..." gives Verifying, and any other text
    // gives Writing.
    s.state = text.rfind("Verif", 0) == 0 ? BoardState::Verifying : BoardState::Writing;
}

void GangPanel::progress(int slot, int value, int maximum) {
    BoardSlot& s = slots_.at(static_cast<std::size_t>(slot));
    s.progress = value;
    s.maximum = maximum;
}

void GangPanel::started(int slot, const std::string& capcode1, const std::string& capcode2) {
    BoardSlot& s = slots_.at(static_cast<std::size_t>(slot));
    s.capcode1 = capcode1;
    s.capcode2 = capcode2;
}

void GangPanel::ended(int slot, const std::string& outcome, const std::string& message) {
    BoardSlot& s = slots_.at(static_cast<std::size_t>(slot));
    ended_.at(static_cast<std::size_t>(slot)) = true;
    if (outcome == "ok") {
        ++s.done;
        s.failed = false;
        s.outcome = kVerifySuccess;
        return;
    }
    ++s.failures;
    s.failed = true;
    // The outcome is the message up to the first "; ". "timeout; retry" gives "timeout", and a
    // message without "; " is kept whole. An empty message falls back to the outcome word.
    const std::string first = message.substr(0, message.find("; "));
    s.outcome = first.empty() ? outcome : first;
}

void GangPanel::done(int slot, const std::string& failure, bool count_reached, bool declined) {
    BoardSlot& s = slots_.at(static_cast<std::size_t>(slot));
    // Whatever the case, the board is idle afterwards. The outcome is then chosen in order of
    // priority: declined, then count reached, then failure. With none of these, ended()'s outcome
    // stays.
    s.state = BoardState::Idle;
    s.progress = 0;
    if (declined) {
        s.outcome = kDeclined;
        s.failed = false;
        s.declined = true;
    } else if (count_reached) {
        s.outcome = "the run's count is reached";
        s.failed = false;
    } else if (!failure.empty() && (!ended_.at(static_cast<std::size_t>(slot)) || !s.failed)) {
        // A failure no pager's end told (the board did not answer, the register refused), or
        // one after a good end (its bookkeeping failed): the slot shows it all the same.
        s.outcome = failure;
        s.failed = true;
        // Counted only when no end was told. A failure after a failed end was already counted by
        // ended(), and one after a good end leaves that pager in the done count.
        if (!ended_.at(static_cast<std::size_t>(slot))) ++s.failures;
    }
}

bool GangPanel::any_busy() const {
    for (const BoardSlot& s : slots_)
        if (s.state != BoardState::Idle) return true;
    return false;
}

// Declined pagers add to neither counter, so in_all() leaves them out.
int GangPanel::done() const {
    int n = 0;
    for (const BoardSlot& s : slots_) n += s.done;
    return n;
}

int GangPanel::failed() const {
    int n = 0;
    for (const BoardSlot& s : slots_) n += s.failures;
    return n;
}

std::string GangPanel::tally_text() const {
    return "Done: " + std::to_string(done()) + "   Failed: " + std::to_string(failed()) +
           "   In all: " + std::to_string(in_all());
}

const char* GangPanel::state_text(BoardState state) {
    switch (state) {
        case BoardState::Idle:
            return "idle";
        case BoardState::Writing:
            return "writing";
        case BoardState::Verifying:
            return "verifying";
    }
    // Reached only for a value outside the three enumerators.
    return "idle";
}

std::string GangPanel::accessible_name(int slot) const {
    const BoardSlot& s = slots_.at(static_cast<std::size_t>(slot));
    std::string name =
        "Board " + std::to_string(slot + 1) + ", " + s.port + ", " + state_text(s.state);
    // Only the first capcode is spoken; capcode2 is not part of the name.
    if (!s.capcode1.empty()) name += ", capcode " + s.capcode1;
    // Example: "Board 2, /dev/ttyUSB1, idle, capcode 0090012, failed: timeout".
    if (!s.outcome.empty()) name += ", " + std::string(s.failed ? "failed: " : "") + s.outcome;
    return name;
}

std::string GangPanel::progress_name(int slot) {
    return "Board " + std::to_string(slot + 1) + " progress";
}

Rgb GangPanel::outcome_colour(int slot) const {
    const BoardSlot& s = slots_.at(static_cast<std::size_t>(slot));
    // Declined is tested first; done() sets `failed` false for it, so otherwise it would show in
    // the success colour.
    if (s.declined) return kBlack;
    return s.failed ? kFailureColour : kSuccessColour;
}

}  // namespace qrv47::editor
