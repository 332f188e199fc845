// config: the station's settings, set once for every later run of qrv47ctl and the window;
// and the settings a Pager command takes from the file where its command line is silent.
#include <iostream>

#include "cli/cli_operator.h"
#include "cli/commands.h"
#include "register/location.h"
#include "station/program_folder.h"
#include "station/rehearsal.h"
#include "station/settings_file.h"
#include "station/settings_precedence.h"
#include "station/station_settings.h"

namespace qrv47::cli {

namespace {

// A password in the register's location is never printed, not even by get and list; and a
// hand-edited file may hold anything, so what is printed cannot drive the terminal.
std::string shown_value(const std::string& key, const std::string& value) {
    return terminal_safe(station::StationSettings::shown(key, value));
}

// The keys a verb takes from the settings file (the register is found where it is opened).
std::vector<std::string> keys_used(const Args& a) {
    using namespace station;
    const std::string& c = a.command;
    if (c == "read" || c == "verify" || (c == "diff" && a.pager)) return {kKeyLink, kKeyPort};
    if (c == "write") return {kKeyLink, kKeyPort, kKeyBackup, kKeyStation};
    if (c == "batch") return {kKeyLink, kKeyPort, kKeyLog, kKeyBackup, kKeyStation};
    return {};
}

// The station's boards are batch's as they are the window's: several make it a gang.  A port
// named on the command line, another link, a simulation or a dry run keep one board.
bool take_boards(Args& a, const std::string& folder, CliOperator& op) {
    if (a.command != "batch" || !a.ports.empty() || a.station.simulate || a.dry_run ||
        a.station.link != LinkType::Usb)
        return true;
    station::StationSettings settings;
    std::vector<station::SettingsProblem> problems;
    if (!settings.load(folder, problems)) return true;  // said when the settings were taken
    const auto value = settings.get(station::kKeyBoards);
    if (!value || !station::StationSettings::check(station::kKeyBoards, *value).empty())
        return true;
    const std::vector<std::string> boards = station::split_boards(*value);
    if (boards.size() < 2) return true;
    if (!a.count) {
        op.message("the station's settings name " + std::to_string(boards.size()) +
                       " boards (boards); a batch on several boards needs --count N (pagers "
                       "in all), or give one --port",
                   Icon::Error);
        return false;
    }
    a.ports = boards;
    a.station.port = boards.front();
    op.verbose("boards from the settings file: " + *value);
    return true;
}

}  // namespace

bool take_station_settings(Args& a, CliOperator& op) {
    // A rehearsal keeps no production records, whoever named them (one rule for both programs).
    if (const std::string note = station::leave_out_production_records(a.station, a.dry_run);
        !note.empty())
        op.info(note);
    const std::vector<std::string> used = station::keys_for_run(keys_used(a), a.station, a.dry_run);
    if (used.empty()) return true;
    std::string folder;
    // Without a program folder there is no settings file: the command line and the defaults.
    if (!station::program_folder(folder)) return true;
    std::vector<std::string> warnings;
    if (Status s = station::apply_station_settings(folder, used, a.station, warnings); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    for (const std::string& w : warnings) op.message(w, Icon::Warning);
    return take_boards(a, folder, op);
}

int cmd_config(const Args& a, CliOperator& op) {
    // The parser has checked the action and its operands.
    const std::vector<std::string>& w = a.operands;
    const std::string& action = w[0];
    std::string folder;
    if (Status s = action == "list" || action == "get" ? station::program_folder(folder)
                                                       : station::ensure_program_folder(folder);
        !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    const std::string file = station::settings_file_path(folder);
    op.verbose("settings file: " + file);
    station::StationSettings settings;
    std::vector<station::SettingsProblem> problems;
    const Status loaded = settings.load(folder, problems);
    if (!loaded) {
        op.message(loaded.message(), Icon::Error);
        return kFailed;
    }
    // The file's own problems are said by list and by the commands that change it.
    if (action != "get")
        for (const auto& p : problems)
            op.message(station::settings_message(file, p), Icon::Warning);
    if (action == "list") {
        for (const auto& [key, value] : settings.values())
            std::cout << terminal_safe(key) << "=" << shown_value(key, value) << "\n";
        return kOk;
    }
    const std::string& key = w[1];
    if (!station::StationSettings::known(key) && !settings.get(key)) {
        op.message("there is no setting named \"" + key + "\"", Icon::Error);
        return kFailed;
    }
    if (action == "get") {
        const auto value = settings.get(key);
        if (!value) {
            op.message(key + " is not set", Icon::Error);
            return kFailed;
        }
        std::cout << shown_value(key, *value) << "\n";
        return kOk;
    }
    const Status changed = action == "set" ? settings.set(key, w[2]) : settings.unset(key);
    if (!changed) {
        op.message(changed.message(), Icon::Error);
        return kFailed;
    }
    if (Status s = settings.save(folder); !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    return kOk;
}

}  // namespace qrv47::cli
