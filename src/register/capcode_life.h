#pragma once
// The life of an individual capcode's row in `capcodes`, written down once: its states, every
// move between them, who may make each move and what the move needs.  Every statement of the
// register that moves a capcode's row is built here from its line of the table: the new state
// comes from the line, and the WHERE holds the states the line leaves from and the fence the
// line asks for (holder, lease, job).  A move the table does not hold therefore cannot be
// written: its statement finds no row, and the caller's row count refuses it.
//
//   from                      to          by                     needs
//   free                      reserved    the holder             no row; not a group capcode
//   free                      job         a job made             no row
//   job                       reserved    a pager of the job     the row still the job's
//   job                       free        the job closed         the row no pager took
//   reserved                  free/job    the holder             its own reservation
//   reserved                  free/job    its station            the holder's run ended
//   reserved                  free/job    any station's sweep    the lease ran out
//   writing                   in_doubt    any station's sweep    the lease ran out
//   free                      writing     the holder             no row (a lost reservation)
//   reserved/writing/in_doubt writing     the holder             its own row, as read
//   in_doubt                  writing     the holder, accepted   the operator took it over
//   reserved/writing/in_doubt programmed  the holder's record    its own row; pager verified
//   free                      programmed  the holder's record    pager verified, row lost
//   in_doubt                  programmed  the holder, accepted   pager verified
//   programmed                programmed  the holder, accepted   the same pager written again
//   reserved                  free/job    the holder's record    no byte was sent
//   reserved/writing/in_doubt in_doubt    the holder's record    bytes may have been sent
//   free                      in_doubt    the holder's record    bytes may have been sent
//   in_doubt/writing          programmed/ a person's settlement  lease out, holder not running
//                             free/job
//   in_doubt                  programmed/ a forced settlement    a reason
//                             free/job
//   free                      programmed  group administration   a verified pager holds it
//   programmed                programmed  a pager replaced       the old pager's capcodes
//   programmed                writing     a replacement's gate   the lost pager's capcode; the
//                                                                lost record claimed by the
//                                                                holder, in the same commit
//   free                      writing     a replacement's gate   no row; the lost record claimed
//   writing/in_doubt          programmed  the holder's record    its replacement's row; verified
//   writing/in_doubt          programmed  the holder's record    its replacement's row; no byte
//                                                                sent: the lost record's again
//   writing/in_doubt          in_doubt    the holder's record    its replacement's row; bytes
//                                                                may have been sent
//   in_doubt/writing          programmed  a person's settlement  a replacement's row: the lost
//                                                                record's again
//   in_doubt                  programmed  a forced settlement    a replacement's row, a reason
//
// Only a replacement's gate leaves `programmed` for another state, and only while the lost
// pager's record is claimed by that replacement: a verified pager's capcode is never free
// again, and a replacement's capcode is never freed (whichever way it ends, a verified record
// holds it).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "register/database.h"

namespace qrv47::reg::life {

enum class State : unsigned { Free, Job, Reserved, Writing, Programmed, InDoubt };
inline constexpr State kAllStates[] = {State::Free,    State::Job,        State::Reserved,
                                       State::Writing, State::Programmed, State::InDoubt};

constexpr unsigned bit(State s) {
    return 1u << static_cast<unsigned>(s);
}

// As stored in the state column; "" for free (the row does not exist).
const char* name(State s);
// nullopt for a text that is no state of the table.
std::optional<State> state_named(const std::string& text);

// Who makes a move.
enum class By {
    Holder,     // the process holding the row, by its owner as stored
    Accepted,   // a holder over another's row, the operator having agreed
    Station,    // a station for its own runs that ended
    Sweep,      // any station, once the row's lease ran out on the database's clock
    Person,     // a person's settlement, the holder gone
    Forced,     // a person's settlement over a live holder, with a reason
    Groups,     // the group administration
    Jobs,       // a job made or closed, or one of its pagers taking a capcode
    Replaced,   // a lost or broken pager marked replaced by another
    Replacing,  // a replacement's run, holding the lost pager's record's claim
};

// What a statement's WHERE holds besides the states the move leaves from.
enum Fence : unsigned {
    kAsRead = 1,     // state and owner as they were read: a compare-and-set
    kOwner = 2,      // owner equal to the holder's
    kLeaseOut = 4,   // lease_until before the database's now
    kOfJob = 8,      // the row is a job's
    kNoJob = 16,     // the row is no job's
    kJobIs = 32,     // the row is the given job's
    kNewRow = 64,    // an insert: moves nothing where a row appeared meanwhile
    kEachRow = 128,  // moves every row its fence holds, not one capcode's
    kPagerIs = 256,  // the row names the given pager
    // The lost pager's record (Target::replaces) is claimed by the holder's replacement and
    // not replaced yet.
    kClaimed = 512,
    kReplacesIs = 1024,    // the row is written for the given lost record's replacement
    kNotReplacing = 2048,  // the row is no replacement's
};

enum class Kind {
    Reserve,
    JobHold,
    JobTake,
    JobClose,
    Release,
    ReleaseToJob,
    ReleaseGone,
    ReleaseGoneToJob,
    SweepReserved,
    SweepReservedToJob,
    SweepWriting,
    MarkWritingClaim,
    MarkWriting,
    MarkWritingTakeOver,
    Verified,
    VerifiedClaim,
    VerifiedTakeOver,
    VerifiedAgain,
    Unsent,
    UnsentToJob,
    Failed,
    FailedClaim,
    SettleProgrammed,
    SettleFree,
    SettleToJob,
    ForcedProgrammed,
    ForcedFree,
    ForcedToJob,
    GroupRemoveClaim,
    Replace,
    ReplacementGate,
    ReplacementGateClaim,
    ReplacementVerified,
    ReplacementNotSent,
    ReplacementFailed,
    SettleReplacement,
    ForcedReplacement,
};

struct Transition {
    Kind kind;
    unsigned from;  // bit() of each state it leaves from
    State to;
    By by;
    unsigned fence;     // Fence bits
    const char* needs;  // in words, for people reading the table
};

// The table, one line per kind, in the order of Kind.
const std::vector<Transition>& table();
const Transition& transition(Kind kind);
// Whether any line moves a row from `from` to `to` for `by`.
bool allowed(State from, State to, By by);

// The row (or rows) a move is meant for, as its fence asks.
struct Target {
    std::optional<std::uint32_t> capcode{};  // nullopt only for a line of kEachRow
    std::string state{};                     // kAsRead: as read
    std::string owner{};                     // kAsRead: as read
    std::string holder{};                    // kOwner: the holder's owner (an ended run: its own)
    std::int64_t job = 0;                    // kJobIs
    std::int64_t pager = 0;                  // kPagerIs
    std::int64_t replaces = 0;               // kClaimed, kReplacesIs: the lost pager's record
};

// The statement of an UPDATE or DELETE line: sets the line's state and `set` (more columns,
// their `values` bound first), or deletes the row when the line frees it; returns the
// capcodes it moved.  `now` is the database's clock as SQL.
Statement move(Kind kind, const std::string& now, const Target& target, const std::string& set = "",
               std::vector<Value> values = {});

// An INSERT line's state as a SQL literal ('reserved'), for the INSERT the caller writes.
// The caller's INSERT moves nothing where a row exists (ON CONFLICT DO NOTHING, or a plain
// INSERT that the primary key refuses).
std::string new_row_state(Kind kind);

// The engine's own check of a row: its state is one of the table's, a job's row has a job and
// no holder, a reserved or writing row has a holder.  SQL for a CHECK.
std::string row_check();

}  // namespace qrv47::reg::life
