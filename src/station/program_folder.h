#pragma once
// The program folder: where the window looks for default.tbl at start-up and saves it when
// the operator saves without choosing a file, and where the register lives by default.  It
// must be writable by the user, so it is the application's XDG data folder,
// $XDG_DATA_HOME/qrv47 (~/.local/share/qrv47 when XDG_DATA_HOME is unset or not absolute),
// created when missing.

#include <string>

#include "common/status.h"

namespace qrv47::station {

// The folder's name from the environment's values (either may be empty).
std::string program_folder_path(const std::string& xdg_data_home, const std::string& home);

// The folder for this process, created when missing; an error names the folder and why.
Status ensure_program_folder(std::string& folder);

}  // namespace qrv47::station
