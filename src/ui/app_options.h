#pragma once
// The window's command line: the link options it shares with qrv47ctl, --help, --version,
// and a table file to open after start-up (what a desktop's double-click passes).

#include <string>
#include <vector>

#include "station/link_options.h"

namespace qrv47::ui {

struct AppOptions {
    station::LinkOptions link;
    std::string file;  // opened as File>Open does, after start-up
    bool help = false;
    bool version = false;
    // Not from the command line: tests that drive the window in-process have only the
    // simulated pager, and keep its pagers as a real run would (in the register and the
    // table's advance; --simulate is a rehearsal that writes neither).
    bool record_simulated = false;
    bool rehearsal() const { return link.simulate && !record_simulated; }
};

struct ParsedOptions {
    AppOptions options;
    std::string error;  // empty when the words were understood
};

// Words after the program name.  Qt's own options (-platform ...) are taken out before.
ParsedOptions parse_app_options(const std::vector<std::string>& words);

std::string usage_text();

}  // namespace qrv47::ui
