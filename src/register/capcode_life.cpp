/*
 * Defines the life of a capcode's database row as one table of allowed moves. Each line names the
 * states it leaves from as a bit set, the state it reaches, who may make it, and the fences that
 * guard it. A Free capcode has no row at all, so a move into Free becomes a DELETE, and a move out
 * of Free is an insert that the caller writes, taking its state text from new_row_state. move
 * turns a line into a single SQL statement whose WHERE clause repeats the line's from-states and
 * fences, so a row changed since it was read is left alone. row_check gives the matching table
 * constraint.
 */
#include "register/capcode_life.h"

#include <stdexcept>

namespace qrv47::reg::life {

namespace {

// One bit per state, so a line's from field can name several states, as in kInDoubt | kWriting.
constexpr unsigned kFree = bit(State::Free);
constexpr unsigned kJob = bit(State::Job);
constexpr unsigned kReserved = bit(State::Reserved);
constexpr unsigned kWriting = bit(State::Writing);
constexpr unsigned kProgrammed = bit(State::Programmed);
constexpr unsigned kInDoubt = bit(State::InDoubt);
// The rows a holder may hold: a programmed row is its pager's, never a process's.
constexpr unsigned kHeld = kReserved | kWriting | kInDoubt;

// Lines must stand in the order of Kind, because transition() indexes this vector by the enum's
// value and throws when a line's kind differs. A new Kind needs its line at the same position.
// Each line's text states the condition its fences express.
const std::vector<Transition> kTable{
    {Kind::Reserve, kFree, State::Reserved, By::Holder, kNewRow, "no row, and not a group capcode"},
    {Kind::JobHold, kFree, State::Job, By::Jobs, kNewRow, "no row, and not a group capcode"},
    {Kind::JobTake, kJob, State::Reserved, By::Jobs, 0, "the row still the job's"},
    {Kind::JobClose, kJob, State::Free, By::Jobs, kJobIs | kEachRow, "no pager took the row"},
    {Kind::Release, kReserved, State::Free, By::Holder, kOwner | kNoJob,
     "its own reservation, never sent a byte"},
    {Kind::ReleaseToJob, kReserved, State::Job, By::Holder, kOwner | kOfJob,
     "its own reservation of a job's capcode, never sent a byte"},
    {Kind::ReleaseGone, kReserved, State::Free, By::Station, kOwner | kNoJob | kEachRow,
     "a reservation of one of the station's runs that ended"},
    {Kind::ReleaseGoneToJob, kReserved, State::Job, By::Station, kOwner | kOfJob | kEachRow,
     "a reservation of a job's capcode by one of the station's runs that ended"},
    {Kind::SweepReserved, kReserved, State::Free, By::Sweep, kLeaseOut | kNoJob | kEachRow,
     "the lease ran out"},
    {Kind::SweepReservedToJob, kReserved, State::Job, By::Sweep, kLeaseOut | kOfJob | kEachRow,
     "the lease of a job's capcode ran out"},
    {Kind::SweepWriting, kWriting, State::InDoubt, By::Sweep, kLeaseOut | kEachRow,
     "the lease ran out while the write may have reached a pager"},
    {Kind::MarkWritingClaim, kFree, State::Writing, By::Holder, kNewRow,
     "no row (its reservation was lost)"},
    {Kind::MarkWriting, kHeld, State::Writing, By::Holder, kAsRead | kOwner,
     "its own row, as read"},
    {Kind::MarkWritingTakeOver, kInDoubt, State::Writing, By::Accepted, kAsRead,
     "the operator agreed to take over another's in-doubt capcode"},
    {Kind::Verified, kHeld, State::Programmed, By::Holder, kAsRead | kOwner,
     "its own row, as read; the pager verified"},
    {Kind::VerifiedClaim, kFree, State::Programmed, By::Holder, kNewRow,
     "the pager verified, its row lost"},
    {Kind::VerifiedTakeOver, kInDoubt, State::Programmed, By::Accepted, kAsRead,
     "the pager verified, the operator having agreed"},
    {Kind::VerifiedAgain, kProgrammed, State::Programmed, By::Accepted, kAsRead,
     "the same pager written again, the operator having agreed"},
    {Kind::Unsent, kReserved, State::Free, By::Holder, kAsRead | kOwner | kNoJob,
     "its own reservation; no byte was sent"},
    {Kind::UnsentToJob, kReserved, State::Job, By::Holder, kAsRead | kOwner | kOfJob,
     "its own reservation of a job's capcode; no byte was sent"},
    {Kind::Failed, kHeld, State::InDoubt, By::Holder, kAsRead | kOwner,
     "its own row; bytes may have reached the pager"},
    {Kind::FailedClaim, kFree, State::InDoubt, By::Holder, kNewRow,
     "no row; bytes may have reached the pager"},
    {Kind::SettleProgrammed, kInDoubt | kWriting, State::Programmed, By::Person,
     kAsRead | kLeaseOut | kNotReplacing, "the lease ran out and the holder is not running"},
    {Kind::SettleFree, kInDoubt | kWriting, State::Free, By::Person,
     kAsRead | kLeaseOut | kNoJob | kNotReplacing,
     "the lease ran out and the holder is not running"},
    {Kind::SettleToJob, kInDoubt | kWriting, State::Job, By::Person,
     kAsRead | kLeaseOut | kOfJob | kNotReplacing,
     "the lease ran out and the holder is not running"},
    {Kind::ForcedProgrammed, kInDoubt, State::Programmed, By::Forced, kAsRead | kNotReplacing,
     "a reason"},
    {Kind::ForcedFree, kInDoubt, State::Free, By::Forced, kAsRead | kNoJob | kNotReplacing,
     "a reason"},
    {Kind::ForcedToJob, kInDoubt, State::Job, By::Forced, kAsRead | kOfJob | kNotReplacing,
     "a reason"},
    {Kind::GroupRemoveClaim, kFree, State::Programmed, By::Groups, kNewRow | kEachRow,
     "a verified pager holds the capcode that stops being a group's"},
    {Kind::Replace, kProgrammed, State::Programmed, By::Replaced, kPagerIs | kEachRow,
     "the old pager's capcodes go to the pager that replaced it"},
    {Kind::ReplacementGate, kProgrammed, State::Writing, By::Replacing,
     kAsRead | kPagerIs | kClaimed,
     "the lost pager's capcode, as read; the lost record claimed by the holder in this commit"},
    {Kind::ReplacementGateClaim, kFree, State::Writing, By::Replacing, kNewRow,
     "no row (settled as not in a pager); the lost record claimed by the holder in this commit"},
    {Kind::ReplacementVerified, kWriting | kInDoubt, State::Programmed, By::Holder,
     kAsRead | kOwner | kReplacesIs, "its own replacement's row, as read; the new pager verified"},
    {Kind::ReplacementNotSent, kWriting | kInDoubt, State::Programmed, By::Holder,
     kAsRead | kOwner | kReplacesIs,
     "its own replacement's row, as read; no byte was sent: the lost record holds it again"},
    {Kind::ReplacementFailed, kWriting | kInDoubt, State::InDoubt, By::Holder,
     kAsRead | kOwner | kReplacesIs,
     "its own replacement's row; bytes may have reached the new pager"},
    {Kind::SettleReplacement, kInDoubt | kWriting, State::Programmed, By::Person,
     kAsRead | kLeaseOut | kReplacesIs,
     "a replacement's row, the holder gone: the lost record holds it again"},
    {Kind::ForcedReplacement, kInDoubt, State::Programmed, By::Forced, kAsRead | kReplacesIs,
     "a replacement's row, a reason: the lost record holds it again"},
};

// Quotes a state's name as an SQL string constant. No escaping is done, since none of the names
// shown contains a quote.
std::string literal(State s) {
    return std::string("'") + name(s) + "'";
}

}  // namespace

const char* name(State s) {
    switch (s) {
        case State::Free:
            return "";
        case State::Job:
            return "job";
        case State::Reserved:
            return "reserved";
        case State::Writing:
            return "writing";
        case State::Programmed:
            return "programmed";
        case State::InDoubt:
            return "in_doubt";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

// The inverse of name(), found by scanning kAllStates. Text matching no state gives nullopt.
std::optional<State> state_named(const std::string& text) {
    for (State s : kAllStates)
        if (text == name(s)) return s;
    return std::nullopt;
}

const std::vector<Transition>& table() {
    return kTable;
}

// A kind beyond the table's end throws std::out_of_range from at(), before the order check runs.
const Transition& transition(Kind kind) {
    const Transition& t = kTable.at(static_cast<std::size_t>(kind));
    // The table is kept in the order of Kind; a line out of place is the program's own error.
    if (t.kind != kind) throw std::logic_error("the capcode life table is out of order");
    return t;
}

// Looks only at from, to and who moves, never at fences. For example, allowed(Writing, InDoubt,
// Sweep) is true through the SweepWriting line.
bool allowed(State from, State to, By by) {
    for (const Transition& t : kTable)
        if ((t.from & bit(from)) && t.to == to && t.by == by) return true;
    return false;
}

// The values bind the placeholders in `set`, so they go first, ahead of the WHERE values appended
// below. A DELETE has no set clause and drops them. `now` is pasted into the text, not bound.
Statement move(Kind kind, const std::string& now, const Target& target, const std::string& set,
               std::vector<Value> values) {
    const Transition& t = transition(kind);
    if (t.fence & kNewRow) throw std::logic_error("an insert's move is written by its caller");
    // A line without kEachRow moves exactly one capcode and must be aimed at it. A kEachRow line
    // may cover every row its fences match.
    if (!(t.fence & kEachRow) && !target.capcode)
        throw std::logic_error("a move of one capcode needs the capcode");
    Statement st;
    if (t.to == State::Free) {
        st.sql = "DELETE FROM capcodes WHERE ";
    } else {
        st.sql = "UPDATE capcodes SET state = " + literal(t.to) + (set.empty() ? "" : ", ") + set +
                 " WHERE ";
        st.values = std::move(values);
    }
    std::string where;
    const auto add = [&where](const std::string& clause) {
        where += (where.empty() ? "" : " AND ") + clause;
    };
    // Optional for kEachRow lines, which may then move many rows.
    if (target.capcode) {
        add("capcode = ?");
        st.values.push_back(std::to_string(*target.capcode));
    }
    // The states the line leaves from, as constant text: a caller that read another state
    // moves nothing.
    std::string states;
    // Free is left out because it has no row. Every line that reaches here leaves from at least
    // one stored state, since each line from kFree carries kNewRow and threw above.
    for (State s : kAllStates)
        if (s != State::Free && (t.from & bit(s)))
            states += (states.empty() ? "" : ", ") + literal(s);
    // from & (from - 1) is nonzero only when more than one bit is set. kInDoubt | kWriting becomes
    // state IN (...) with both names, while kReserved alone becomes state = 'reserved'.
    add(t.from & (t.from - 1) ? "state IN (" + states + ")" : "state = " + states);
    // The state and owner the caller read, so a row that moved or changed hands since then is not
    // touched. Values are pushed in the same order as their placeholders.
    if (t.fence & kAsRead) {
        add("state = ? AND owner = ?");
        st.values.push_back(target.state);
        st.values.push_back(target.owner);
    }
    if (t.fence & kOwner) {
        add("owner = ?");
        st.values.push_back(target.holder);
    }
    // Matches only rows whose lease has already ended by the given time.
    if (t.fence & kLeaseOut) add("lease_until < " + now);
    if (t.fence & kOfJob) add("job IS NOT NULL");
    if (t.fence & kNoJob) add("job IS NULL");
    if (t.fence & kJobIs) {
        add("job = ?");
        st.values.push_back(std::to_string(target.job));
    }
    if (t.fence & kPagerIs) {
        add("pager = ?");
        st.values.push_back(std::to_string(target.pager));
    }
    // The record being replaced must be claimed by this holder and not yet replaced, checked
    // within the same statement.
    if (t.fence & kClaimed) {
        add("EXISTS (SELECT 1 FROM pagers WHERE id = ? AND replacement_owner = ? AND replaced_by "
            "IS NULL)");
        st.values.push_back(std::to_string(target.replaces));
        st.values.push_back(target.holder);
    }
    if (t.fence & kReplacesIs) {
        add("replaces = ?");
        st.values.push_back(std::to_string(target.replaces));
    }
    if (t.fence & kNotReplacing) add("replaces IS NULL");
    // The returned capcodes tell the caller what moved; none means a fence or the from-state
    // failed.
    st.sql += where + " RETURNING capcode";
    return st;
}

// Valid only for insert lines, which all leave from kFree. It gives the quoted state the caller's
// INSERT stores.
std::string new_row_state(Kind kind) {
    const Transition& t = transition(kind);
    if (!(t.fence & kNewRow) || t.from != kFree)
        throw std::logic_error("only a move from no row is an insert");
    return literal(t.to);
}

// A job row must have a job and no owner, reserved and writing rows must have an owner, and
// replaces is allowed only on writing or in_doubt rows.
std::string row_check() {
    std::string states;
    for (State s : kAllStates)
        if (s != State::Free) states += (states.empty() ? "" : ", ") + literal(s);
    return "state IN (" + states + ") AND (state <> 'job' OR (job IS NOT NULL AND owner = '')) " +
           "AND (state NOT IN ('reserved', 'writing') OR owner <> '') " +
           "AND (replaces IS NULL OR state IN ('writing', 'in_doubt'))";
}

}  // namespace qrv47::reg::life
