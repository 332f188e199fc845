#pragma once
// The window's command line: the link options it shares with qrv47ctl, --help, --version,
// and a table file to open after start-up (what a desktop's double-click passes).

#include <string>
#include <vector>

#include "common/status.h"
#include "station/link_options.h"

namespace qrv47::ui {

struct AppOptions {
    station::LinkOptions link;
    std::string file;  // opened as File>Open does, after start-up
    // The station's boards (the settings file's boards): more than one makes the batch a gang.
    std::vector<std::string> boards;
    bool help = false;
    bool version = false;
    // --simulate --register FILE: practice, the simulated pagers are recorded in the register
    // named on the command line (never in the station's own).
    bool record_simulated = false;
    // Not from the command line: tests that drive the window in-process have only the
    // simulated pager, and keep its pagers as a real run would (the register, the table's
    // advance, the log and backups).
    bool simulated_as_real = false;
    // A rehearsal (--simulate) never changes the table file, practice included.
    bool rehearsal() const { return link.simulate && !simulated_as_real; }
    // The register is only read in a rehearsal that is not practice.
    bool register_read_only() const { return rehearsal() && !record_simulated; }
};

struct ParsedOptions {
    AppOptions options;
    std::string error;  // empty when the words were understood
};

// Words after the program name.  Qt's own options (-platform ...) are taken out before.
ParsedOptions parse_app_options(const std::vector<std::string>& words);

std::string usage_text();

// Fills what the command line left unset from the station's settings file in `folder`, as
// qrv47ctl does (one precedence: station/settings_precedence.h).  `warnings`: lines of the file
// that cannot be used, with their numbers.  An error when the file cannot be read or holds a
// value the window would use and cannot.
Status apply_station_settings(AppOptions& options, const std::string& folder,
                              std::vector<std::string>& warnings);

}  // namespace qrv47::ui
