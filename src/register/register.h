#pragma once
// The programming register: one record per pager programmed, and the individual capcodes
// handed out, so that no capcode a batch increases goes into two pagers, whichever window,
// process or station programs them.
//
// Rules kept here, the same over both engines:
// - An individual capcode is taken by reserve(): the first value from the wanted one up that
//   is neither programmed into a verified pager nor reserved by a pager being programmed.  The
//   reservation is a row under a unique key, inserted in a transaction, so two stations
//   racing for one value get different ones.
// - record() stores the pager and settles its reservations in the same transaction: kept as
//   programmed when the pager verified, released otherwise.
// - A reservation left by a killed process is released when its station opens the register
//   again (same host, process gone), or by anyone once it is older than kStaleAfterSeconds.
// - Capcodes a batch does not increase (a group's shared capcode) are recorded, never checked.
//
// Plain C++: the window and qrv47ctl use it alike.

#include <array>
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

// The schema this program creates and understands.
inline constexpr int kSchemaVersion = 1;
// A reservation older than this belongs to a process that died on another station: one
// pager's write and verify take seconds, an operator's answer to a question minutes.
inline constexpr std::time_t kStaleAfterSeconds = 30 * 60;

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
};

struct Reservation {
    std::uint32_t capcode = 0;
    std::string station;
    int pid = 0;
    std::time_t since = 0;
};

// Who holds a reservation: this process on this station.
struct Holder {
    std::string station;
    int pid = 0;
};

struct Filter {
    std::optional<std::uint32_t> capcode;  // in any slot
    std::string since;                     // UTC time text or date, inclusive
    std::string station;
    std::string outcome;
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

    // Releases what `holder`'s station left behind when its process is gone (`alive` tells),
    // and every reservation older than kStaleAfterSeconds at `now`.  Returns how many.
    Status release_stale(const Holder& holder, const std::function<bool(int pid)>& alive,
                         std::time_t now, int& released);

    // Reserves the first free capcode at or above `wanted`.
    Status reserve(std::uint32_t wanted, const Holder& holder, std::time_t now, Taken& taken);
    // Where reserve() would land, without reserving: for rehearsals.
    Status first_free(std::uint32_t wanted, Taken& taken);
    Status release(std::uint32_t capcode, const Holder& holder);

    // Stores the pager (its id is set) and settles the holder's reservations of the record's
    // increased capcodes in one transaction.
    Status record(PagerRecord& record, const Holder& holder);

    Status find(const Filter& filter, std::vector<PagerRecord>& out);
    // The verified pager that holds `capcode` as its individual capcode, if any.
    Status holder_of(std::uint32_t capcode, std::optional<PagerRecord>& out);
    Status reservations(std::vector<Reservation>& out);

private:
    Status set_up();
    Status fail(const std::string& what, const std::string& message) const;

    std::unique_ptr<Database> db_;
};

// UTC as stored in the register: "2026-05-01T14:03:07Z".
std::string utc_text(std::time_t time);
// Whether `text` is a date (YYYY-MM-DD) or a register time, for --since.
bool valid_since(const std::string& text);

}  // namespace qrv47::reg
