#pragma once
// The gang dialog as data: one slot per programmer board of the station, what the board is
// doing, the pager there, its last outcome, and the run's tally; and which keys write which
// boards.  The space bar writes every idle board; keys 1-9 write that board alone (board N is
// slot N).  The window cannot sense a seated pager: an idle board is ready, and writing one
// whose pager is absent ends in that board's failure like any failed pager.

#include <string>
#include <vector>

#include "common/operator.h"

namespace qrv47::editor {

enum class BoardState { Idle, Writing, Verifying };

struct BoardSlot {
    std::string port;
    BoardState state = BoardState::Idle;
    std::string capcode1, capcode2;  // the pager being written, or the last one
    int progress = 0, maximum = 0;
    std::string outcome;    // the last pager's: "Verify Success!", or its failure's first line
    bool failed = false;    // the last pager failed
    bool declined = false;  // the operator would not write over the last pager there
    int done = 0;           // verified on this board
    int failures = 0;
};

class GangPanel {
public:
    explicit GangPanel(std::vector<std::string> ports);

    const std::vector<BoardSlot>& boards() const { return slots_; }
    // The slot of a board by its port; -1 for none.
    int slot_of(const std::string& port) const;

    // The boards a key writes: ' ' every idle board, '1'-'9' that board when it is idle.
    // Nothing for another key, or a busy board.
    std::vector<int> boards_for_key(char key) const;

    // What a board does, as it is told (the front end's thread).
    void writing(int slot);
    void status(int slot, const std::string& text);  // "Verifying..." moves it on
    void progress(int slot, int value, int maximum);
    void started(int slot, const std::string& capcode1, const std::string& capcode2);
    // The ledger's end of a pager: "ok" or a failure with its message.
    void ended(int slot, const std::string& outcome, const std::string& message);
    // The board is idle again.  `failure`: what went wrong (empty for a good pager); said on
    // the slot when no pager's end said it (the link or the register failed before a pager).
    // `declined`: the operator would not write over the pager there; neither done nor failed.
    void done(int slot, const std::string& failure, bool count_reached, bool declined = false);

    bool any_busy() const;
    int done() const;
    int failed() const;
    int in_all() const { return done() + failed(); }
    // "Done: 3   Failed: 1   In all: 4".
    std::string tally_text() const;
    // "idle", "writing", "verifying".
    static const char* state_text(BoardState state);
    // "Board 2, /dev/ttyUSB1, writing, capcode 0090012" (and the last outcome when there is
    // one): what a screen reader says of a slot.
    std::string accessible_name(int slot) const;
    // "Board 2 progress": the name a screen reader gives the slot's progress bar.
    static std::string progress_name(int slot);
    // The colour of a slot's outcome: green for a good pager, red for a failure, black for a
    // declined one.
    Rgb outcome_colour(int slot) const;

private:
    std::vector<BoardSlot> slots_;
    std::vector<bool> ended_;  // a pager's end was told since the board started writing
};

}  // namespace qrv47::editor
