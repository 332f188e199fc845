#pragma once
// The shop the campaign plays: stations (qrv47ctl processes, each with its own program folder
// and table) with one to four simulated USB boards apiece on pseudo-terminals, the pagers
// (each a memory file: a fresh one a factory pager, an earlier one put back a pager re-seated)
// and one shared register.  What happened in a round is kept as its history, printed when
// the round breaks the register's promise.

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "station_process.h"

namespace qrv47::campaign {

// The capcodes the campaign hands out start here, clear of the factory image's own.
inline constexpr std::uint32_t kFirst = 1500000;
inline constexpr std::uint32_t kLast = kFirst + 200000;
// A customer's list takes its capcodes from here, apart from the table's run.
inline constexpr std::uint32_t kListFirst = kFirst + 50000;
// The shop's declared group capcodes (shared by many pagers): every pager gets the first in
// its third slot.
inline constexpr std::uint32_t kGroupFirst = kFirst + 90000;
inline constexpr std::uint32_t kGroupLast = kGroupFirst + 9;

// The fault kinds, each switched on or off on the command line.
inline const std::vector<std::string>& fault_kinds() {
    static const std::vector<std::string> kinds = {
        "kill",      // SIGKILL at a random moment
        "point",     // SIGKILL at a step of a pager (QRV47_FAULT_POINT)
        "midwrite",  // SIGKILL once the board has stored a random number of bytes
        "pause",     // SIGSTOP for a few seconds, inside the lease
        "lease",     // stopped at a step past its lease while another station goes on
        "silent",    // a board stops answering
        "diskfull",  // a file-size limit on the station: its writes fail as on a full disk
        "badcell",   // a customer's list with a bad cell
        "pg-restart", "pg-freeze", "pg-kill",  // the PostgreSQL server under the stations
    };
    return kinds;
}

struct Pager {
    int id = 0;
    std::string memfile;
    bool touched = false;  // ever received a byte from a station
    bool lost = false;     // lost by its customer and replaced
    int writes = 0;        // station runs that wrote into it
};

// A verified record the campaign knows the pager of.
struct Attributed {
    long record = 0;
    int pager = 0;
    int epoch = 0;  // the pager's writes when the record was made
    std::vector<std::uint32_t> capcodes;
};

struct BoardSlot {
    std::unique_ptr<testing::Board> rig;
    int seated = -1;  // the pager on the board
    // Writes into the seated pager since it was last taken off: a store at or below the
    // previous one's address begins another write of the image.
    std::atomic<int> writes{0};
    std::atomic<int> last_address{std::numeric_limits<int>::max()};
    // The board's count of stored bytes (it never restarts) and where the run began in it.
    std::atomic<int> stored{0}, run_base{0};
    std::atomic<int> kill_after{0};  // this run's bytes, then SIGKILL to `victim`
    std::atomic<pid_t> victim{0};
    bool last_failed = false;
    // The pagers this board wrote into this round, in order, each with its writes after it.
    std::vector<std::pair<int, int>> written;
    std::string port() const { return rig->sim->device_path(); }
};

struct Station {
    std::string home, table;
    std::vector<std::unique_ptr<BoardSlot>> boards;
};

struct Options {
    unsigned long seed = 0;
    int rounds = 4;
    double minutes = 0;  // >0: run rounds until this much time has passed (rounds ignored)
    int stations = 3;
    int max_boards = 4;  // boards per station: one to this many
    std::set<std::string> faults;
    bool postgres = false;
    bool keep = false;     // keep the folder for a look afterwards
    bool verbose = false;  // print every round's history
};

// Counts for the summary.
struct Tally {
    int rounds = 0;
    int runs = 0;
    std::map<std::string, int> faults, actions;
    int matched = 0;  // verified records matched with their pagers (checked each round)
    int violations = 0;
};

}  // namespace qrv47::campaign
