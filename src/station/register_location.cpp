#include "station/register_location.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "station/batch_log.h"
#include "station/program_folder.h"

namespace qrv47::station {

namespace {

std::string from_settings(const std::string& folder) {
    std::ifstream in(folder + "/" + kRegisterSettingsFile);
    for (std::string line; std::getline(in, line);) {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        const auto last = line.find_last_not_of(" \t\r");
        return line.substr(first, last - first + 1);
    }
    return {};
}

}  // namespace

std::string register_location(const std::string& option, const std::string& folder) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("QRV47_REGISTER"); env && *env) return env;
    if (std::string set = from_settings(folder); !set.empty()) return set;
    return folder + "/" + kDefaultRegisterFile;
}

Status find_register_location(const std::string& option, std::string& location, bool create) {
    std::string folder;
    const Status found = program_folder(folder);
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

reg::Holder this_holder() {
    return {station_host(), static_cast<int>(::getpid())};
}

bool process_alive(int pid) {
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

std::unique_ptr<reg::Register> open_register(const std::string& location, bool writing,
                                             Status& error, int* released) {
    auto r = reg::Register::open(location, error);
    if (!r || !writing) return r;
    int freed = 0;
    if (Status s = r->release_stale(this_holder(), process_alive, std::time(nullptr), freed); !s) {
        error = s;
        return nullptr;
    }
    if (released) *released = freed;
    return r;
}

}  // namespace qrv47::station
