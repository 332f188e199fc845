#include "ui/app_options.h"

#include "station/rehearsal.h"
#include "station/settings_precedence.h"

namespace qrv47::ui {

std::string usage_text() {
    return std::string(
               "usage: qrv47 [options] [FILE.tbl]\n"
               "The QRV47 pager programming window.  FILE.tbl is opened after start-up.\n"
               "options:\n") +
           station::kLinkOptionsHelp + station::kLogOptionHelp + station::kBackupOptionHelp +
           station::kRegisterOptionHelp +
           "  --help                         this text\n"
           "  --version                      the program's version\n"
           "Options not given are taken from the station's settings (qrv47ctl config).\n";
}

ParsedOptions parse_app_options(const std::vector<std::string>& words) {
    ParsedOptions p;
    auto fail = [&](std::string error) {
        p.error = std::move(error);
        return p;
    };
    bool only_files = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (!only_files && w == "--") {
            only_files = true;
            continue;
        }
        if (!only_files && w.size() > 1 && w[0] == '-') {
            if (w == "--help" || w == "-h") {
                p.options.help = true;
                continue;
            }
            if (w == "--version") {
                p.options.version = true;
                continue;
            }
            const station::LinkOptionMatch m = station::take_link_option(words, i, p.options.link);
            if (m.option == station::LinkOption::None) return fail("unknown option " + w);
            if (!m.error.empty()) return fail(m.error);
            continue;
        }
        if (!p.options.file.empty()) return fail("only one table file can be opened");
        p.options.file = w;
    }
    if (const std::string e = station::check_link_options(p.options.link); !e.empty())
        return fail(e);
    // Practice, as with qrv47ctl: simulated pagers are recorded only into a register named on
    // the command line, never into the station's own or the shop's from the settings.
    p.options.record_simulated =
        p.options.link.simulate && !p.options.link.register_location.empty();
    return p;
}

Status apply_station_settings(AppOptions& options, const std::string& folder,
                              std::vector<std::string>& warnings) {
    // The window uses every key: its batch dialog logs, backs up and records; a rehearsal
    // takes no log or backups (one rule for both programs).
    if (!options.simulated_as_real)
        if (std::string note = station::leave_out_production_records(options.link, false);
            !note.empty())
            warnings.push_back(std::move(note));
    Status s = station::apply_station_settings(
        folder,
        options.simulated_as_real
            ? station::StationSettings::keys()
            : station::keys_for_run(station::StationSettings::keys(), options.link, false),
        options.link, warnings);
    if (!s) return s;
    // The boards of a gang; a value the settings refuse was said among the warnings.
    station::StationSettings settings;
    std::vector<station::SettingsProblem> problems;
    if (settings.load(folder, problems).is_ok())
        if (const auto boards = settings.get(station::kKeyBoards);
            boards && station::StationSettings::check(station::kKeyBoards, *boards).empty())
            options.boards = station::split_boards(*boards);
    return s;
}

}  // namespace qrv47::ui
