#include "station/settings_precedence.h"

#include <algorithm>

#include "station/batch_log.h"
#include "station/settings_file.h"

namespace qrv47::station {

namespace {

bool contains(const std::vector<std::string>& keys, const std::string& key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

}  // namespace

std::string settings_message(const std::string& file, const SettingsProblem& problem) {
    if (problem.line == 0) return problem.message;
    return "The settings file " + file + ", line " + std::to_string(problem.line) + ": " +
           problem.message;
}

Status apply_station_settings(const StationSettings& settings,
                              const std::vector<SettingsProblem>& problems, const std::string& file,
                              const std::vector<std::string>& used, LinkOptions& options,
                              std::vector<std::string>& warnings) {
    std::vector<int> refused_lines;
    // The value of `key` for this run, when the command line left it to the file.
    auto take = [&](const char* key, std::string& into) -> Status {
        if (!contains(used, key)) return {};
        // A line meant for the key but not written as a setting stops the run: going on would
        // quietly use another link, port or log than the one the station was set up with.
        for (const SettingsProblem& p : problems)
            if (p.looks_like == key) return Status::error(settings_message(file, p));
        const auto value = settings.get(key);
        if (!value) return {};
        if (std::string why = StationSettings::check(key, *value); !why.empty()) {
            refused_lines.push_back(settings.line_of(key));
            return Status::error(settings_message(file, {settings.line_of(key), why}));
        }
        into = *value;
        return {};
    };
    const std::string file_link = settings.get(kKeyLink).value_or("");
    const bool own_link = !options.link_given;
    if (own_link) {
        std::string link;
        if (Status s = take(kKeyLink, link); !s) return s;
        if (const auto parsed = parse_link_type(link)) options.link = *parsed;
    }
    // A port belongs to its link: not taken for another link named on the command line.
    const bool same_link =
        own_link || (!file_link.empty() && parse_link_type(file_link) == options.link);
    if (!options.simulate && options.port.empty() && same_link)
        if (Status s = take(kKeyPort, options.port); !s) return s;
    if (options.log.empty())
        if (Status s = take(kKeyLog, options.log); !s) return s;
    if (options.backup_dir.empty())
        if (Status s = take(kKeyBackup, options.backup_dir); !s) return s;
    if (options.station_name.empty())
        if (Status s = take(kKeyStation, options.station_name); !s) return s;
    if (std::string e = check_link_options(options); !e.empty())
        return Status::error(e + " (with the settings file " + file + ")");
    for (const SettingsProblem& p : problems)
        if (std::find(refused_lines.begin(), refused_lines.end(), p.line) == refused_lines.end())
            warnings.push_back(settings_message(file, p));
    return {};
}

Status apply_station_settings(const std::string& folder, const std::vector<std::string>& used,
                              LinkOptions& options, std::vector<std::string>& warnings) {
    StationSettings settings;
    std::vector<SettingsProblem> problems;
    if (Status s = settings.load(folder, problems); !s) return s;
    return apply_station_settings(settings, problems, settings_file_path(folder), used, options,
                                  warnings);
}

Status register_from_settings(const std::string& folder, std::string& location) {
    location.clear();
    StationSettings settings;
    std::vector<SettingsProblem> problems;
    if (Status s = settings.load(folder, problems); !s)
        return Status::error(s.message() + "; the register it may name cannot be known");
    // A shop's register named on a line the file does not read as the register (REGISTER=…,
    // register: …) must not leave the station recording into its own.
    for (const SettingsProblem& p : problems)
        if (p.looks_like == kKeyRegister)
            return Status::error(settings_message(settings_file_path(folder), p));
    const auto value = settings.get(kKeyRegister);
    if (!value) return {};
    if (std::string why = StationSettings::check(kKeyRegister, *value); !why.empty())
        return Status::error(
            settings_message(settings_file_path(folder), {settings.line_of(kKeyRegister), why}));
    location = *value;
    return {};
}

std::string station_name(const LinkOptions& options) {
    return options.station_name.empty() ? station_host() : options.station_name;
}

}  // namespace qrv47::station
