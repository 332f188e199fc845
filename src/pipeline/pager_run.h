#pragma once
// One board's pagers, one at a time, the same steps for every front end (qrv47ctl's batch on
// one board or several, the window's boards):
//
//   take the capcodes (the register's first free ones, where the gang goes on) -> write, with
//   the checks on the pager, the returned-pager question and the register's claim before the
//   first byte -> verify -> settle the record -> the table's advance -> the log line
//
// The register comes first: every station asks it before each pager, so a run stopped between
// the record and the advance still has the next run pass over this capcode.  The advance and
// the log are the ledger's, shared by the boards of a gang; a single board has a ledger of its
// own.  run_pager() returns what became of the pager as data; what was said is for display.
//
//   PagerRun run(ledger, ed, session, reg, front_end, options, context);
//   for (;;) { PagerResult r = run.run_pager(); ... show r, decide whether to go on ... }
//
// A single write (Options::single: qrv47ctl write, the window's Pager > Write) runs the same
// steps on one pager with the image's own capcodes: instead of a take, a capcode another pager
// holds, or in doubt, is asked about; a replacement writes the lost pager's capcodes, and the
// register takes the lost pager's record for it at the gate.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor.h"
#include "pipeline/front_end.h"
#include "register/register.h"
#include "station/gang_batch.h"
#include "station/link_session.h"
#include "station/pager_replacement.h"
#include "station/register_batch.h"

namespace qrv47::pipeline {

enum class Outcome {
    // A pager was written, or its write was tried.
    Verified,
    Declined,    // a check on the pager was answered No
    NotWritten,  // failed before its first byte
    WriteError,
    VerifyError,
    Interrupted,  // aborted mid-way (the second Ctrl+C)
    // No pager was written, nothing recorded or logged.
    Returned,      // a returned pager not written over (the operator said No, or the
                   // register could not be asked: `said`)
    CountReached,  // the run's count of pagers is reached
    ListDone,      // a list job has no row left
    Refused,       // the register gave no capcodes, or could not be asked (why: `said`)
    Stopped,       // stopped before the write (Ctrl+C, a capcode clash, no label, a held
                   // capcode the operator would not write again)
    Rehearsed,     // a dry run stopped at the gate, as it should
};

// A pager was written or tried: recorded and logged, its books' error in `books`.
bool pager_ended(Outcome outcome);

struct PagerResult {
    Outcome outcome = Outcome::Stopped;
    std::string capcode1, capcode2;     // as taken for the pager
    int row = 0;                        // a list job's row; 0 for none
    int number = 0;                     // the log's number of the pager (or the run's)
    std::vector<std::string> notes;     // capcodes passed over, for display
    std::string said;                   // for display: what was shown (the record's message)
    std::vector<std::string> mismatch;  // a verify's first differing byte, described
    std::string backup;
    station::BatchRecord record;  // the log line
    // The register, the advance or the log could not take the pager: the board stops.
    Status books;
    // Returned: the operator said No (else the register could not be asked).
    bool returned_declined = false;
    // A replacement whose pager was recorded: whether the lost pager's record is now marked
    // replaced by `recorded` (the new pager verified).  nullopt: nothing was recorded.
    std::optional<bool> replaced;
    std::int64_t recorded = 0;  // the register's record of the pager; 0 for none
};

class PagerRun {
public:
    struct Options {
        std::string board;  // the board's name in the log, the events, the register
        std::array<bool, 2> increased{};
        bool dry_run = false;     // stops at the gate; nothing recorded or logged
        bool ask_labels = false;  // a job's pagers carry a label each, asked before the pager
        // Asked after the capcodes are taken: true stops before the write (the first Ctrl+C).
        std::function<bool()> stop_requested;
        // One pager with the image's own capcodes: nothing taken, no advance; a capcode the
        // register holds as another pager's, or in doubt, is asked (Question::Kind::CapcodeHeld).
        bool single = false;
        // A replacement (single only): the lost pager's plan (station::Replacement).
        std::optional<station::Replacement> replacement;
    };

    // `reg`, `book`: the board's register connection and bookkeeping; null for none.  All
    // outlive the run; the run sets the session's pager check and write claim.  A single write
    // has a bookkeeping that increases nothing, and a ledger that keeps no advance.
    PagerRun(station::GangLedger& ledger, editor::Editor& ed, station::LinkSession& session,
             reg::Register* reg, station::BatchRegister* book, FrontEnd& front_end, Options options,
             station::RecordContext context);

    PagerResult run_pager();

    int verified() const { return verified_; }
    int failed() const { return failed_; }

private:
    // The pager is not written after all: counted back, its reservations released; the next
    // pager asks for the same capcodes again, so none is passed over.
    void abandon();
    bool check_returned(const PagerImage& pager);
    // A single write's capcodes, instead of a take: a replacement's are the lost pager's;
    // otherwise each held one is asked about.  Not ok: the register could not be asked;
    // `declined`: the operator would not write a held capcode.
    Status single_capcodes(bool& declined);
    // After a pager that failed once its write began: whether the pager seated now holds its
    // capcodes (it is that pager again), read from it.  A pager that cannot be read is not.
    bool failed_pager_seated();
    // The register, then the ledger's advance and log line.
    void settle(PagerResult& r, const station::PagerFacts& facts);

    station::GangLedger& ledger_;
    editor::Editor& ed_;
    station::LinkSession& session_;
    reg::Register* reg_;
    station::BatchRegister* book_;
    FrontEnd& front_;
    Options options_;
    station::RecordContext context_;
    bool retry_ = false;     // the last pager failed: the next keeps its capcodes
    bool declined_ = false;  // the returned pager's question was answered No
    // A single write's capcodes the operator agreed to write although the register holds them.
    std::vector<std::uint32_t> accepted_;
    int verified_ = 0;
    int failed_ = 0;
};

}  // namespace qrv47::pipeline
