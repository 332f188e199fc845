/*
 * Applies the rehearsal rule to a run's options. Practice means a simulated run with a register
 * location. keys_for_run strips the log and backup keys from the settings a simulated, non-dry run
 * reads. leave_out_production_records clears those two options for a simulated run that is not
 * practice, and reports what it dropped.
 */
#include "station/rehearsal.h"

#include <algorithm>

#include "station/station_settings.h"

namespace qrv47::station {

bool is_practice(const LinkOptions& options) {
    return options.simulate && !options.register_location.empty();
}

std::vector<std::string> keys_for_run(std::vector<std::string> used, const LinkOptions& options,
                                      bool dry_run) {
    if (!options.simulate || dry_run) return used;
    used.erase(
        std::remove_if(used.begin(), used.end(),
                       [](const std::string& key) { return key == kKeyLog || key == kKeyBackup; }),
        used.end());
    return used;
}

std::string leave_out_production_records(LinkOptions& options, bool dry_run) {
    // The two options are cleared even when both were empty. For example, a simulated run with a
    // log set and no register returns one sentence naming that log, and leaves options.log empty.
    if (!options.simulate || dry_run || is_practice(options)) return "";
    std::string left;
    if (!options.log.empty()) left = "no line goes into the log " + options.log;
    if (!options.backup_dir.empty())
        left += (left.empty() ? "" : ", ") + std::string("no backup into ") + options.backup_dir;
    options.log.clear();
    options.backup_dir.clear();
    if (left.empty()) return "";
    return "A simulated run is a rehearsal: " + left + " (--register FILE records practice there).";
}

}  // namespace qrv47::station
