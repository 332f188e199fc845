#include "station/register_location.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "image/capcode.h"
#include "register/location.h"
#include "register/station_journal.h"
#include "station/batch_log.h"
#include "station/process_life.h"
#include "station/program_folder.h"
#include "station/register_trust.h"
#include "station/settings_file.h"
#include "station/settings_precedence.h"
#include "station/station_identity.h"

namespace qrv47::station {

Status register_location(const std::string& option, const std::string& folder,
                         std::string& location) {
    location.clear();
    if (!option.empty()) {
        if (std::string p = reg::password_problem(option); !p.empty())
            return Status::error("--register: " + p);
        location = option;
        return {};
    }
    if (const char* env = std::getenv("QRV47_REGISTER"); env && *env) {
        location = env;
        return {};
    }
    if (Status s = register_from_settings(folder, location); !s || !location.empty()) return s;
    location = folder + "/" + kDefaultRegisterFile;
    return {};
}

// `folder` empty: the program folder is looked up.
static Status find_location_in(const std::string& option, std::string folder, std::string& location,
                               bool create) {
    const Status found = folder.empty() ? program_folder(folder) : Status::ok();
    // Without a program folder only a location given by option or environment can be used.
    if (!found && option.empty()) {
        const char* env = std::getenv("QRV47_REGISTER");
        if (!env || !*env) return found;
    }
    if (Status s = register_location(option, folder, location); !s) return s;
    if (create && found && location == folder + "/" + kDefaultRegisterFile)
        return ensure_program_folder(folder);
    return Status::ok();
}

Status find_register_location(const std::string& option, std::string& location, bool create) {
    return find_location_in(option, {}, location, create);
}

Status open_station_register(const std::string& option, const std::string& folder, bool rehearsal,
                             std::unique_ptr<reg::Register>& out, int& released,
                             std::string* found) {
    out.reset();
    released = 0;
    std::string location;
    if (Status s = find_location_in(option, folder, location, !rehearsal); !s) return s;
    if (found) *found = location;
    struct stat st {};
    if (rehearsal && !reg::is_postgres_location(location) &&
        reg::location_problem(location).empty() && ::stat(location.c_str(), &st) != 0) {
        // Only a file that is not there holds nothing; one that cannot be looked at is said.
        if (errno == ENOENT) return Status::ok();
        return Status::error("the register " + location +
                             " cannot be read: " + std::strerror(errno));
    }
    Status error;
    out = open_register(location, !rehearsal, error, &released);
    if (!out) return error;
    if (rehearsal) return Status::ok();
    // A station hands out capcodes only from a register it knows to be the one it used, as
    // far as it saw it; each record raises what it saw.
    std::string own = folder;
    if (own.empty() && !program_folder(own)) own.clear();
    if (Status s = check_register_trust(*out, location, own); !s) {
        out.reset();
        return s;
    }
    out->set_sequence_watch([own, location](const reg::RegisterIdentity& now) {
        remember_register(own, location, now);
    });
    if (!own.empty())
        out->set_journal(std::make_shared<reg::StationJournal>(own + "/" + reg::kJournalFile));
    return Status::ok();
}

std::string absent_register_note(const std::string& location) {
    return "There is no register at " + reg::redacted(location) +
           ": no pager has been recorded there";
}

std::string released_note(int released) {
    return "Released " + std::to_string(released) +
           " capcode reservation(s) whose run stopped before writing";
}

Status earlier_pagers(reg::Register& reg, const PagerImage& image,
                      std::vector<std::pair<std::uint32_t, reg::PagerRecord>>& out) {
    out.clear();
    for (int slot = 0; slot < kCapcodeSlots; ++slot) {
        if (!capcode_enabled(image, slot)) continue;
        const std::uint32_t value = read_capcode_value(image, slot);
        std::optional<reg::PagerRecord> earlier;
        if (Status s = reg.holder_of(value, earlier); !s) return s;
        if (earlier) out.emplace_back(value, std::move(*earlier));
    }
    return Status::ok();
}

reg::Holder this_holder() {
    static const std::string incarnation = process_incarnation(static_cast<int>(::getpid()));
    return {station_id(), static_cast<int>(::getpid()), station_host(), incarnation};
}

reg::Holder board_holder() {
    static std::atomic<int> runs{0};
    reg::Holder holder = this_holder();
    holder.run = "b" + std::to_string(++runs);
    return holder;
}

std::unique_ptr<reg::Register> open_register(const std::string& location, bool writing,
                                             Status& error, int* released) {
    auto r = reg::Register::open(location, error);
    if (!r || !writing) return r;
    // Leases that ran out, on the database's clock: reservations are released, writes in
    // progress become in doubt.
    int freed = 0, doubted = 0;
    if (Status s = r->expire_leases(freed, doubted); !s) {
        error = s;
        return nullptr;
    }
    // This station's own runs that ended right after reserving (killed, or their register
    // refused the next step) give back what they never sent, so the next pager takes it.
    int own = 0;
    if (Status s = r->release_gone(this_holder(), owner_gone, own); !s) {
        error = s;
        return nullptr;
    }
    if (released) *released = freed + own;
    return r;
}

}  // namespace qrv47::station
