#pragma once
// The programming register: one record per pager programmed, and the individual capcodes
// handed out, so that no capcode a batch increases goes into two pagers, whichever window,
// process or station programs them.
//
// The one rule: a capcode is taken from the moment its bytes may have reached a pager.  An
// individual capcode's row in `capcodes` lives through these states:
//   reserved   taken for a pager, nothing sent yet (a lease: released when it runs out)
//   writing    the pager's write is about to send its first byte (marked, committed, before
//              that byte goes); a lease that runs out makes it in_doubt, never free
//   programmed the pager verified (record())
//   in_doubt   bytes may have reached a pager and no verified outcome is stored: a crash, a
//              kill, a lost server, or a pager that failed after its write began.  Only a
//              person settles it (settle()); the failed pager's own retry in the same batch
//              may take it back (reclaim()).
//   (released) the row is deleted: only a pager that was never sent a byte gives its
//              capcode back.
// The moves between these states, who makes each and what it needs, are one table
// (capcode_life.h); every statement that moves a row is built from it.
// Leases are measured on the database's clock alone (SQLite: its own time function in SQL;
// PostgreSQL: clock_timestamp()), never on a station's.
//
// A capcode is individual unless the register lists it as a group capcode (group_add()).
// Capcodes a batch increases must be individual; the enabled capcodes it does not increase go
// into every pager, so they must be group capcodes.  A single write claims its individual
// capcodes as a batch does.
//
// Plain C++: the window and qrv47ctl use it alike.

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "register/location.h"

namespace qrv47::reg {

class Database;
class StationJournal;
struct Result;
struct Statement;
struct Move;

// The schema this program creates and understands (1: before the write state, leases and
// groups; 2: before jobs; 3: before a pager's record said it was written over; 4: before a
// replacement claimed the lost pager's record while it is written; 5: before the engine
// checked a capcode's row; all migrated in place).
inline constexpr int kSchemaVersion = 6;
// How long a row is held for its process.  A lease is set when the row is reserved and again
// when its write begins; a reservation that runs out costs no safety (begin_writing() takes
// the capcode again, or refuses when another holder has it), so nothing renews leases and the
// lease only bounds how long a killed process keeps capcodes from others: one pager's checks,
// write and verify take seconds, an operator's answer minutes.
inline constexpr long kLeaseSeconds = 15 * 60;

// States of a capcode row.
inline constexpr const char* kReserved = "reserved";
inline constexpr const char* kWriting = "writing";
inline constexpr const char* kProgrammed = "programmed";
inline constexpr const char* kInDoubt = "in_doubt";
// A capcode of a job's block: taken for the job, no pager yet.  A pager of the job takes it
// (reserved), and a pager that was never sent a byte gives it back to the job, not to all.
inline constexpr const char* kForJob = "job";

struct CapcodeSlot {
    std::uint32_t value = 0;
    bool enabled = false;
    bool increased = false;  // individual: handed out once
};

// Coarse outcomes of a pager in the register.
inline constexpr const char* kVerified = "verified";
inline constexpr const char* kFailed = "failed";
inline constexpr const char* kInterrupted = "interrupted";

struct PagerRecord {
    std::int64_t id = 0;  // given by the register
    std::string time;     // UTC, "2026-05-01T14:03:07Z"
    std::string station;  // host name
    std::string user;
    std::string program;  // "qrv47" or "qrv47ctl"
    std::string version;
    std::string link;  // lpt, usb, lpt-simulated, usb-simulated
    std::string port;
    std::string table;  // the table file programmed
    std::string image_sha256;
    std::array<CapcodeSlot, 6> capcodes{};
    std::string identity;  // the pager's identity block as read before writing
    std::string outcome;   // kVerified, kFailed, kInterrupted
    std::string detail;    // as the production log says it: ok, declined, write-error ...
    std::string message;   // what the operator was shown about that pager
    std::string backup;    // the backup file of the pager, if one was taken
    std::int64_t job = 0;  // the job the pager was programmed for; 0: none
    int job_row = 0;       // the row of the job's list, from 1; 0: none (a block or no job)
    std::string label;     // the unit's own label (a barcode), if one was given
    // A pager that took the capcodes of a lost or broken one: the record it replaces; on the
    // old record, the one that replaced it and why.
    std::int64_t replaces = 0;
    std::int64_t replaced_by = 0;
    std::string replace_reason;
    // The pager came back and was written again: the record of that write and its time.
    // What this record's capcodes were is no longer in the pager.
    std::int64_t overwritten_by = 0;
    std::string overwritten_at;
    // While a replacement of this pager is written, or its end is in doubt: the holder that
    // writes it (its owner as stored, empty for none), that holder's station and process, and
    // since when (on the database's clock).
    std::string replacement_owner;
    std::string replacement_host;
    int replacement_pid = 0;
    std::time_t replacement_since = 0;
};

// "being replaced by process 812 at station bench2 since 2026-05-01T14:03:07Z", or empty for a
// record no replacement is claiming.
std::string being_replaced_words(const PagerRecord& record);

// "overwritten by record 12 on 2026-05-01T14:03:07Z", or empty for a record not overwritten.
std::string overwritten_words(const PagerRecord& record);

// A production job: a customer's order of pagers with one configuration, each with its own
// capcodes from a block the register holds for the job, or from a list of rows.
struct Job {
    std::int64_t id = 0;  // given by the register
    std::string name;     // unique in the register
    std::string customer;
    std::string table_file;         // where the configuration came from, for people
    std::string table_data;         // the configuration itself, so every station programs the same
    std::uint32_t block_first = 0;  // the block: block_first .. block_first + block_count - 1
    std::uint32_t block_count = 0;  // 0: the job's capcodes come from its rows
    bool labels_ask = false;        // each pager's label is asked for before it is written
    std::string created;            // UTC
};

// A capcode row as listed (reservations, --in-doubt).
struct Reservation {
    std::uint32_t capcode = 0;
    std::string state;  // kReserved, kWriting, kInDoubt, kProgrammed
    std::string host;   // the station's host name, for people
    int pid = 0;
    std::time_t since = 0;   // on the database's clock
    std::int64_t pager = 0;  // the record of the pager written with it, if any
    // A replacement's capcode: the lost pager's record it was written for (0: none).
    std::int64_t replaces = 0;
};

// Who holds a reservation: this process (pid) of this station.  `station` is the station's
// own id (made once, kept in the program folder), never the host name: cloned machines share
// host names.  `host` is kept in the rows for people.
struct Holder {
    std::string station;
    int pid = 0;
    std::string host{};
    // Which life of `pid` this is (the machine's boot, its process namespace and the process's
    // start): lets the station tell its own processes that are gone from live ones when pids
    // come round again.  Empty where it cannot be read; kept in the row's owner.
    std::string incarnation{};
    // Which run of the process holds the capcodes: a process that programs on several boards
    // at once holds each board's apart, so that a capcode given up by one board and taken by
    // another is not still taken for the first one's.  Empty for a process's only run; never
    // holds '/'.
    std::string run{};
};

// A person's decision about an in-doubt capcode.
struct Settlement {
    std::uint32_t capcode = 0;
    bool programmed = false;  // the capcode is in a pager: it stays taken
    std::string time;         // UTC
    std::string user;
    std::string host{};
    std::string reason;
    // Settled although its holder's lease had not run out, or its holder process was still
    // alive on the settling machine: a person's explicit override, with `reason` required.
    bool forced = false;
};

// A range of group capcodes (first == last for one).
struct GroupRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};

struct Filter {
    std::optional<std::uint32_t> capcode;  // in any slot
    std::string since;                     // UTC time text or date, inclusive
    std::string until;                     // UTC time text or date (its whole day), inclusive
    std::string station;
    std::string outcome;
    std::int64_t job = 0;  // 0: any
    std::string label;
};

// One row of a job's list: the pager's own capcode 1 and the edits made over the job's table
// for it ("name=value" lines, as `qrv47ctl set` takes them).
struct JobRow {
    int row = 0;  // from 1, in the list's order
    std::uint32_t capcode = 0;
    std::string edits;
};

// A capcode a pager holds (read from it before a write) that the register knows: held by a
// verified pager, or in doubt.
struct CapcodeUse {
    std::uint32_t capcode = 0;
    std::string state;                 // kProgrammed or kInDoubt
    std::string host;                  // the station of the row, for people
    std::optional<PagerRecord> pager;  // kProgrammed: the verified pager that holds it
    std::string job_name;              // that pager's job, if any
    std::string customer;
};

// Which register this is, and how far it has come: `id` is made with the register and never
// changes; `sequence` grows with every change of a capcode's row.  A station remembers both:
// a sequence lower than one it saw means the register went back (restored from a copy, a
// standby that lags), another id at the same place means another register.
struct RegisterIdentity {
    std::string id;
    long long sequence = 0;
};

// A person's word that a station may use its register although the station's memory of it
// says otherwise; kept in the register.
struct TrustConfirmation {
    std::string time;  // UTC
    std::string user;
    std::string host;
    std::string station;  // the station's id
    std::string reason;
    std::string remembered;  // what the station had remembered, in words
};

// What reserve() gave, and what it passed over on the way.
struct Taken {
    std::uint32_t capcode = 0;
    std::uint32_t skipped_from = 0;  // skipped_from..capcode-1 were taken; none when equal
};

class Register {
public:
    // A PostgreSQL URL or keyword string: the shop's server; a path: a SQLite file, created
    // with its schema on first use (see location.h; anything else is refused).  A newer schema
    // than this program knows is refused.
    static std::unique_ptr<Register> open(const std::string& location, Status& error);
    explicit Register(std::unique_ptr<Database> db);
    ~Register();

    std::string describe() const;

    // Ends leases that ran out (on the database's clock): a reserved row is released, a
    // writing row becomes in doubt.  `released`, `doubted`: how many.
    Status expire_leases(int& released, int& doubted);
    // Releases the reservations (nothing sent yet) that processes of `station` other than
    // `self` hold and that `gone` says have ended: a station killed right after reserving
    // gives its capcodes back when it runs again, instead of leaving them to its lease and the
    // batch passing over them for good.  `gone` gets a row's owner as stored.  Writing rows
    // are never touched: their bytes may be in a pager.
    Status release_gone(const Holder& self, const std::function<bool(const std::string&)>& gone,
                        int& released);

    // Reserves the first free capcode at or above `wanted` (a lease).  A group capcode is
    // refused: a batch increases individual capcodes only.
    Status reserve(std::uint32_t wanted, const Holder& holder, Taken& taken);
    // Where reserve() would land, without reserving: for rehearsals.
    Status first_free(std::uint32_t wanted, Taken& taken);
    // Gives back a reservation of the holder whose pager was never sent a byte.
    Status release(std::uint32_t capcode, const Holder& holder);
    // The failed pager's retry in the same batch takes back its in-doubt capcode; false in
    // `reclaimed` when the row is not the holder's in-doubt one.
    Status reclaim(std::uint32_t capcode, const Holder& holder, bool& reclaimed);
    // The pager's write is about to send its first byte: every capcode of `individual` is
    // marked writing for the holder, committed before this returns.  A capcode another holder
    // has is refused (the pager must not be written), unless it is in `accepted` (the
    // operator agreed to write a capcode another pager holds): a programmed row is then left
    // to its pager (both records stay), an in-doubt row is taken over.
    Status begin_writing(const std::vector<std::uint32_t>& individual, const Holder& holder,
                         const std::vector<std::uint32_t>& accepted = {});

    // A replacement's gate, before the new pager's first byte: the lost pager's record `old` is
    // marked as being replaced by the holder, and its individual capcodes (`individual`) are
    // marked writing for the holder, in one commit, each a compare-and-set.  Refused with
    // nothing changed, saying who replaces it and since when, while another holder's
    // replacement of it is live (its lease runs, or capcodes it wrote are still being written
    // or in doubt), or once it was replaced.  The holder's record() then ends the replacement.
    Status begin_replacing(std::int64_t old, const std::vector<std::uint32_t>& individual,
                           const Holder& holder);

    // Stores the pager (its id is set) and settles the holder's rows of the record's
    // individual capcodes in one transaction: programmed when the pager verified; released
    // when no byte was sent (the record has no image_sha256); in doubt otherwise.  A verified
    // pager whose row was lost claims its capcode again; another pager's row is an error
    // unless the capcode is in `accepted` (then both records hold it).
    // A record with `replaces` set ends the holder's replacement of that record (its reason in
    // `replace_reason`), in the same transaction: verified, the old record is marked replaced
    // by this one and its capcodes are this one's; never sent a byte, the capcodes go back to
    // the old record and its mark is lifted; otherwise the capcodes are in doubt naming both
    // records, and the mark stays until a person settles them.  Only a verified record keeps
    // `replaces`.
    // A verified pager whose record fails is kept in the station's journal (set_journal()),
    // and the failure says so; after a record that succeeds, the journal's pagers are recorded.
    Status record(PagerRecord& record, const Holder& holder,
                  const std::vector<std::uint32_t>& accepted = {});
    // A pager kept in the journal: recorded unless the register has it already (its record's
    // answer was lost).
    Status record_kept(PagerRecord& record, const Holder& holder,
                       const std::vector<std::uint32_t>& accepted);
    void set_journal(std::shared_ptr<StationJournal> journal);
    // Which register this is, as a journal names it: its location without a password.  A
    // pager kept for one register is only ever recorded into that one.
    const std::string& place() const { return place_; }

    // The pager `by` (already recorded) took the capcodes of pager `old`, lost or broken: the
    // old record is marked replaced, with the reason, the new one points to it, and the old
    // one's capcodes are the new one's, in one transaction.  A record replaced already is
    // refused (its capcodes went on to another).
    Status mark_replaced(std::int64_t old, std::int64_t by, const std::string& reason);

    // Streams the records oldest first; `each` returns false to stop.
    Status find(const Filter& filter, const std::function<bool(const PagerRecord&)>& each);
    Status find(const Filter& filter, std::vector<PagerRecord>& out);
    // The verified pager that holds `capcode` as its individual capcode, if any (the last
    // replacement, when the pager that took it was replaced).
    Status holder_of(std::uint32_t capcode, std::optional<PagerRecord>& out);
    // Of `capcodes`, those a verified pager holds (with its record and job) and those in doubt
    // (a writing row whose lease ran out included); group capcodes are left out, and so are
    // pagers written over since.  One query by the capcodes' key, however many are asked: it
    // runs before every pager's write.
    Status uses_of(const std::vector<std::uint32_t>& capcodes, std::vector<CapcodeUse>& out);
    // uses_of() for the capcodes read from the pager seated now, before its write: the
    // verified records found are that pager's, and the next record() whose write reached the
    // pager marks them overwritten by it, in its own transaction.
    Status seated_pager(const std::vector<std::uint32_t>& held, std::vector<CapcodeUse>& out);
    // The capcode's row, if any (any state).
    Status row_of(std::uint32_t capcode, std::optional<Reservation>& out);
    // Rows being programmed: reserved and writing.
    Status reservations(std::vector<Reservation>& out);
    // Rows in doubt, with the record of the pager written with them when there is one.
    Status in_doubt(std::vector<Reservation>& out);
    // A person's decision: `programmed` keeps the capcode taken, otherwise it is free again.
    // Only an in-doubt capcode is settled, and only once its holder is gone: its lease ran
    // out and `alive` (given the row's owner) does not know the holder process to be running
    // still; the holder could otherwise write it after the settlement.  `forced` (with a
    // reason) overrides that, and the refusal names the holder.  Kept in the register with who,
    // when and why.
    Status settle(const Settlement& settlement,
                  const std::function<bool(const std::string& owner)>& alive = {});
    Status settlements(std::vector<Settlement>& out);

    // Group capcodes.
    Status group_add(GroupRange range);
    Status group_remove(GroupRange range);
    Status groups(std::vector<GroupRange>& out);
    Status is_group(std::uint32_t capcode, bool& group);
    // Of `capcodes`, those inside a group range, in one query.
    Status group_members(const std::vector<std::uint32_t>& capcodes,
                         std::vector<std::uint32_t>& groups);
    // The capcodes of `slots` that are individual (enabled and not a group capcode), once each.
    Status individual(const std::array<CapcodeSlot, 6>& slots, std::vector<std::uint32_t>& out);

    // Jobs.  job_new() stores the job and, when it has a block, takes block_count contiguous
    // free capcodes for it in the same transaction: the first free run at or above
    // `block_first` clear of group capcodes (`job.block_first` is set to where it landed;
    // `skipped_from` as reserve() says).  A name already used is refused.
    // A job of `rows` (block_count 0) holds each row's capcode for the job instead; a list
    // that repeats a capcode, or names one the register holds (programmed, in doubt, being
    // written, another job's) or a group capcode, is refused whole, naming the row.
    Status job_new(Job& job, std::uint32_t& skipped_from, const std::vector<JobRow>& rows = {});
    Status job_rows(std::int64_t job, std::vector<JobRow>& out);
    Status job_find(const std::string& name, std::optional<Job>& out);
    Status jobs(std::vector<Job>& out);
    // A pager of the job takes the job's lowest free block capcode (reserved for the holder,
    // as reserve() would); nullopt when the block is used up.
    // A job of rows takes its rows in order; `row` gets the row's number (0 for a block).
    // `from_row`: where the caller's last row was, so a long list is not walked from its
    // start for every pager; rows before it still the job's are taken once none after it is.
    Status job_take(std::int64_t job, const Holder& holder, std::optional<std::uint32_t>& out,
                    int* row = nullptr, int from_row = 0);
    // The job's recorded pagers: verified ones, and the others (failed or interrupted), counted
    // by the register without reading the records.
    Status job_counts(std::int64_t job, long long& done, long long& failed);
    // The block capcodes no pager took yet, and the lowest of them (0 when none is left).
    Status job_left(std::int64_t job, long long& left, std::uint32_t& next);
    // A list's next row: the first, in the list's order, still held for the job (row 0 when
    // none is left).
    Status job_next_row(std::int64_t job, int& row, std::uint32_t& capcode);
    // Closes a job made too large or by mistake: the capcodes it holds that no pager took are
    // free again (`given_back`: how many); its records, and the capcodes its pagers took or
    // may hold, stay as they are.
    Status job_close(std::int64_t job, long long& given_back);
    // Deletes a job no pager was ever programmed for (no record names it, and no capcode of
    // it is being programmed or in doubt): its untaken capcodes are free again.
    Status job_delete(std::int64_t job);

    // Every call ends within kCallSeconds (database.h) of its start, whatever the server
    // does.  A call that finds the connection to a server broken (a restart, a dropped
    // connection) opens it again and tries once more, as often as that limit allows; a call
    // that changes the register is tried again only where doing it twice cannot count twice.
    // The register's id and sequence now.
    Status identity(RegisterIdentity& out);
    // Keeps a person's confirmation; `now` gets the id and sequence it was given at.
    Status trust(const TrustConfirmation& confirmation, RegisterIdentity& now);
    // Told the id and sequence after each pager's record, read with its commit.
    void set_sequence_watch(std::function<void(const RegisterIdentity&)> watch);

    // Where a SQL statement's failure came from: the connection was lost (the caller may open
    // the register again before the next pager).
    bool connection_lost() const;
    // Called during a long wait for the server: true cancels the statement (Ctrl+C).
    void set_cancel_check(std::function<bool()> cancel);

private:
    // One call's limit: every wait for the database inside it ends by the limit set when the
    // outermost call began (calls made inside a call share it).
    class Limit {
    public:
        explicit Limit(Register& reg);
        ~Limit();
        Limit(const Limit&) = delete;
        Limit& operator=(const Limit&) = delete;

    private:
        Register& reg_;
        bool outer_;
    };
    // Runs `once` (a whole call) under the call's limit, again on a connection opened anew
    // while it fails because the connection was lost and the limit leaves time.  `once` gets
    // whether this is a second try (the first may have been committed before its answer was
    // lost).
    Status again_while_lost(const std::function<Status(bool again)>& once);
    Status reserve_once(std::uint32_t wanted, const Holder& holder, Taken& taken);
    Status begin_writing_once(const std::vector<std::uint32_t>& individual, const Holder& holder,
                              const std::vector<std::uint32_t>& accepted);
    Status begin_replacing_once(std::int64_t old, const std::vector<std::uint32_t>& individual,
                                const Holder& holder);
    // Inside record()'s transaction: a replacement's end on the old record (see record()).
    Status end_replacement(const PagerRecord& record, const Holder& holder);
    Status record_once(PagerRecord& record, const Holder& holder,
                       const std::vector<std::uint32_t>& accepted, bool again);
    Status job_take_once(std::int64_t job, const Holder& holder, std::optional<std::uint32_t>& out,
                         int* row, int from_row);
    // Inside record()'s transaction: the seated pager's earlier records are overwritten by it.
    Status mark_overwritten(const PagerRecord& record);
    Status set_up();
    Status check_version(long long version) const;
    Status fail(const std::string& what, const std::string& message) const;
    Status fail(const std::string& what, const Result& result) const;
    std::string now() const;    // the database's clock in epoch seconds, as SQL
    std::string lease() const;  // now() + kLeaseSeconds
    std::vector<Statement> sweep_statements() const;  // ends leases that ran out
    // Runs compare-and-set moves of capcode rows inside the open transaction: each must move
    // exactly one row, or another holder moved it since it was read, and the transaction is
    // rolled back with the capcode named.
    // `moved_meanwhile`, when given, tells that failure from a failure of the database.
    Status moved_each(const std::vector<Move>& moves, const std::string& what,
                      bool* moved_meanwhile = nullptr);
    Status sweep(int& released, int& doubted);  // inside a write transaction
    // What settling a record's rows needs to know, read with the record's insert: the group
    // ranges holding its capcodes that might be group capcodes (`asks_groups`: when any
    // might), then the capcodes' rows (when any is enabled).
    std::vector<Statement> settle_reads(const PagerRecord& record, bool& asks_groups) const;
    // The writes that settle the holder's rows of one record (inside record()'s transaction),
    // from settle_reads()'s answers; `clash` collects capcodes another pager holds.
    // A programmed row of a record in `seated_` (the pager written over) goes to this record
    // when it holds the capcode too.
    void settle_rows(const PagerRecord& record, const Holder& holder,
                     const std::vector<std::uint32_t>& accepted, const Result* groups,
                     const Result* rows, std::vector<Move>& writes, std::string& clash) const;

    std::unique_ptr<Database> db_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;  // the open call's limit
    std::vector<std::int64_t> seated_;  // the records of the pager seated now (seated_pager())
    std::function<bool()> cancel_;
    std::function<void(const RegisterIdentity&)> watch_;
    std::shared_ptr<StationJournal> journal_;
    std::string place_;
    RegisterIdentity seen_;  // read with the last record's commit
};

// UTC as stored in the register: "2026-05-01T14:03:07Z".
std::string utc_text(std::time_t time);
// Whether `text` is a real date (YYYY-MM-DD: no month 13, no February 30) or a register
// time (YYYY-MM-DDTHH:MM:SSZ), for a date filter.
bool valid_since(const std::string& text);

}  // namespace qrv47::reg
