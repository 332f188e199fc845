#pragma once
// Which value a run uses, in one place for the window and qrv47ctl: an option on the command
// line wins over the station's settings file, and the file wins over the built-in defaults.
// The register has one more step between option and file: QRV47_REGISTER.
//
// The file is the station's set-up: when it cannot be read, or a value the run would use is
// one it cannot use, the run stops with the message rather than running as another station
// (another link, another register).  What the run does not use is only warned about.

#include <string>
#include <vector>

#include "common/status.h"
#include "station/link_options.h"
#include "station/station_settings.h"

namespace qrv47::station {

// "The settings file /home/ann/.local/share/qrv47/settings, line 3: …".
std::string settings_message(const std::string& file, const SettingsProblem& problem);

// Fills what `options` (from the command line) left unset with the settings of the keys in
// `used`: link, port (not for a simulated pager, nor when the command line names another
// link), log, backup and station.  The register is not among them: see
// register_from_settings().  Problems of `problems` not made errors are added to `warnings`.
Status apply_station_settings(const StationSettings& settings,
                              const std::vector<SettingsProblem>& problems, const std::string& file,
                              const std::vector<std::string>& used, LinkOptions& options,
                              std::vector<std::string>& warnings);

// The same, loading `folder`'s settings file (missing: nothing set).
Status apply_station_settings(const std::string& folder, const std::vector<std::string>& used,
                              LinkOptions& options, std::vector<std::string>& warnings);

// The register named by `folder`'s settings file; empty when it names none.  An unreadable
// file or an unusable value is an error: a shop's register named there is never replaced by
// the station's own.
Status register_from_settings(const std::string& folder, std::string& location);

// The station's name in records: the settings' station, else the host name.
std::string station_name(const LinkOptions& options);

}  // namespace qrv47::station
