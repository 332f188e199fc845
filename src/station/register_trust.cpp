#include "station/register_trust.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include "fileio/private_file.h"
#include "register/location.h"
#include "station/batch_log.h"
#include "station/register_location.h"
#include "station/station_identity.h"

namespace qrv47::station {

namespace {

// Locations remembered at most: a station uses a few; tests and practice make many.
constexpr std::size_t kMostRemembered = 50;

// What the station remembers of one location.  `kind`: shop (a PostgreSQL server), private
// (the station's own default file) or file (a SQLite file named on purpose).
struct Seen {
    std::string id;
    long long sequence = 0;
    std::string kind;
    std::string location;  // redacted: no password is ever written here
};

// Boards of a gang remember from threads of their own.
std::mutex file_lock;

std::string kind_of(const std::string& location, const std::string& folder) {
    if (reg::is_postgres_location(location)) return "shop";
    return location == folder + "/" + kDefaultRegisterFile ? "private" : "file";
}

// Most recent first.  A line that is not understood is left out (and dropped when written).
std::vector<Seen> read_seen(const std::string& folder) {
    std::vector<Seen> out;
    std::ifstream in(folder + "/" + kRegisterSeenFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Seen s;
        if (!(fields >> s.id >> s.sequence >> s.kind)) continue;
        std::getline(fields >> std::ws, s.location);
        if (!s.location.empty()) out.push_back(std::move(s));
    }
    return out;
}

void write_seen(const std::string& folder, const std::vector<Seen>& seen) {
    static std::atomic<unsigned> made{0};
    const std::string path = folder + "/" + kRegisterSeenFile;
    const std::string temp =
        path + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
    std::string text;
    for (std::size_t i = 0; i < seen.size() && i < kMostRemembered; ++i)
        text += seen[i].id + " " + std::to_string(seen[i].sequence) + " " + seen[i].kind + " " +
                seen[i].location + "\n";
    fileio::Fd fd = fileio::open_private(temp, O_WRONLY | O_CREAT | O_TRUNC);
    if (!fd.valid()) return;  // remembered next time; nothing is refused for it
    const bool written =
        ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    fd.reset();
    if (!written || ::rename(temp.c_str(), path.c_str()) != 0) ::unlink(temp.c_str());
}

// `now` at `where` goes first; the highest sequence of its id is kept.
void put_first(std::vector<Seen>& seen, const reg::RegisterIdentity& now, const std::string& where,
               const std::string& kind) {
    long long highest = now.sequence;
    for (const Seen& s : seen)
        if (s.id == now.id) highest = std::max(highest, s.sequence);
    seen.erase(std::remove_if(seen.begin(), seen.end(),
                              [&](const Seen& s) { return s.location == where; }),
               seen.end());
    seen.insert(seen.begin(), {now.id, highest, kind, where});
}

// Why the station must not hand out capcodes from `now` at `where`; empty when it may.
std::string distrust(const std::vector<Seen>& seen, const reg::RegisterIdentity& now,
                     const std::string& where, const std::string& kind) {
    if (seen.empty()) return {};
    if (kind == "private" && seen.front().kind == "shop")
        return "this station last used the shop's register (" + seen.front().location +
               ") and now opens its own private register (" + where +
               "): the setting that names the shop's register may have been lost, and capcodes "
               "from a private register are not the shop's";
    for (const Seen& s : seen)
        if (s.location == where && s.id != now.id)
            return "the register at " + where +
                   " is not the one this station used there before (its id is " + now.id +
                   ", this station knew " + s.id + ")";
    for (const Seen& s : seen)
        if (s.id == now.id && s.sequence > now.sequence)
            return "the register at " + where + " went back: its sequence is " +
                   std::to_string(now.sequence) + ", but this station has seen " +
                   std::to_string(s.sequence) +
                   " (restored from a copy, or a standby that lags behind its server): capcodes "
                   "handed out since would be handed out again";
    return {};
}

}  // namespace

Status check_register_trust(reg::Register& reg, const std::string& location,
                            const std::string& folder) {
    if (folder.empty()) return Status::ok();
    reg::RegisterIdentity now;
    if (Status s = reg.identity(now); !s) return s;
    const std::string where = reg::redacted(location);
    const std::string kind = kind_of(location, folder);
    std::lock_guard<std::mutex> hold(file_lock);
    std::vector<Seen> seen = read_seen(folder);
    if (std::string why = distrust(seen, now, where, kind); !why.empty())
        return Status::error(why +
                             "; this station hands out no capcode from it until a person "
                             "confirms: qrv47ctl register trust --reason TEXT");
    // Remembered as found; its sequence is raised by the records, which reach the disk (a
    // reservation may not, and a power cut must not make a register look gone back).
    const bool known = std::any_of(seen.begin(), seen.end(), [&](const Seen& s) {
        return s.location == where && s.id == now.id && s.kind == kind;
    });
    if (!known || seen.front().location != where) {
        put_first(seen, {now.id, 0}, where, kind);
        write_seen(folder, seen);
    }
    return Status::ok();
}

void remember_register(const std::string& folder, const std::string& location,
                       const reg::RegisterIdentity& now) {
    if (folder.empty()) return;
    std::lock_guard<std::mutex> hold(file_lock);
    std::vector<Seen> seen = read_seen(folder);
    put_first(seen, now, reg::redacted(location), kind_of(location, folder));
    write_seen(folder, seen);
}

Status trust_register(reg::Register& reg, const std::string& location, const std::string& folder,
                      const std::string& reason, const std::string& user, std::string& said) {
    reg::RegisterIdentity before;
    if (Status s = reg.identity(before); !s) return s;
    const std::string where = reg::redacted(location);
    const std::string kind = kind_of(location, folder);
    std::vector<Seen> seen;
    {
        std::lock_guard<std::mutex> hold(file_lock);
        seen = read_seen(folder);
    }
    std::string remembered = distrust(seen, before, where, kind);
    if (remembered.empty()) remembered = "nothing against it";
    reg::TrustConfirmation c{
        reg::utc_text(std::time(nullptr)), user, station_host(), station_id(), reason, remembered};
    reg::RegisterIdentity now;
    if (Status s = reg.trust(c, now); !s) return s;
    {
        std::lock_guard<std::mutex> hold(file_lock);
        seen = read_seen(folder);
        // What it remembered of this register's id is forgotten: the register as it is now
        // is the one this station goes on from.
        seen.erase(
            std::remove_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.id == now.id; }),
            seen.end());
        put_first(seen, now, where, kind);
        write_seen(folder, seen);
    }
    said = "This station trusts the register at " + where + " from now on (id " + now.id +
           ", sequence " + std::to_string(now.sequence) + "); kept in the register with " + user +
           "'s reason. It had remembered: " + remembered + ".";
    return Status::ok();
}

}  // namespace qrv47::station
