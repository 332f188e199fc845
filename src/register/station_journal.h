#pragma once
// A station's journal: a verified pager whose record could not reach the register (a server
// down past the register's time limit, a file that stayed locked) is kept here, durably,
// before the next pager, and recorded into the register when it is back: when the station
// opens it to write again, or by `qrv47ctl register sync`.  Until then it is listed
// (`qrv47ctl register journal`).  No verified pager is without a record or a journal entry.
//
// One private file (mode 0600) in the program folder, one line per pager, appended and flushed
// to the disk (fsync) before keep() returns.

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "register/register.h"

namespace qrv47::reg {

inline constexpr const char* kJournalFile = "journal";

// A pager kept, with what its record() needs to settle its capcodes' rows.
struct JournalEntry {
    PagerRecord record;
    Holder holder;
    std::vector<std::uint32_t> accepted;
    std::string place;  // the register it is for (Register::place())
};

class StationJournal {
public:
    explicit StationJournal(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // Appends the pager and waits for the disk.
    Status keep(const JournalEntry& entry);
    // The pagers kept, oldest first.
    Status entries(std::vector<JournalEntry>& out) const;
    // Records each pager kept for `reg` (a pager recorded already, whose answer was lost, is
    // found, not recorded twice) and keeps the others: those kept for another register, and
    // those that could not be recorded.  `recorded`:
    // how many went in; the first failure, if any, is returned after the others were tried.
    Status sync(Register& reg, int& recorded);

private:
    Status rewrite(const std::vector<JournalEntry>& left) const;
    std::string path_;
};

// "3 verified pager(s) from this station's journal recorded in the register".
std::string journal_synced_note(int recorded);

}  // namespace qrv47::reg
