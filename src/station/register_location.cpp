#include "station/register_location.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "image/capcode.h"
#include "station/batch_log.h"
#include "station/program_folder.h"
#include "station/settings_file.h"
#include "station/station_identity.h"

namespace qrv47::station {

namespace {

std::string from_settings(const std::string& folder) {
    const auto settings = load_settings(settings_file_path(folder));
    const auto found = settings.find(kSettingRegister);
    if (found == settings.end()) return {};
    const std::string& value = found->second;
    const auto first = value.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string register_location(const std::string& option, const std::string& folder) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("QRV47_REGISTER"); env && *env) return env;
    if (std::string set = from_settings(folder); !set.empty()) return set;
    return folder + "/" + kDefaultRegisterFile;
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
    location = register_location(option, folder);
    if (create && found && location == folder + "/" + kDefaultRegisterFile)
        return ensure_program_folder(folder);
    return Status::ok();
}

Status find_register_location(const std::string& option, std::string& location, bool create) {
    return find_location_in(option, {}, location, create);
}

Status open_station_register(const std::string& option, const std::string& folder, bool rehearsal,
                             std::unique_ptr<reg::Register>& out, int& released) {
    out.reset();
    released = 0;
    std::string location;
    if (Status s = find_location_in(option, folder, location, !rehearsal); !s) return s;
    struct stat st {};
    if (rehearsal && !reg::is_postgres_location(location) && ::stat(location.c_str(), &st) != 0)
        return Status::ok();
    Status error;
    out = open_register(location, !rehearsal, error, &released);
    return out ? Status::ok() : error;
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
    return {station_id(), static_cast<int>(::getpid()), station_host()};
}

bool process_alive(int pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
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
    if (released) *released = freed;
    return r;
}

}  // namespace qrv47::station
