#pragma once
// The program folder: where the window looks for default.tbl at start-up and where File>Save
// puts it when the operator saves without choosing a file.  It must be the user's own, so it
// is the application's data folder under the base-directory rules: $XDG_DATA_HOME/qrv47, or
// ~/.local/share/qrv47 when XDG_DATA_HOME is unset or not absolute.  The home is $HOME, or
// the password database's when HOME is unset or not absolute; with neither there is no
// program folder (never one under the current directory).  The window and qrv47ctl both ask
// here.

#include <string>

#include "common/status.h"

namespace qrv47::station {

// The folder's name from the environment's values and the user's home in the password
// database (any may be empty); empty when none of them gives an absolute home.
std::string program_folder_path(const std::string& xdg_data_home, const std::string& home,
                                const std::string& passwd_home);

// The program folder of this process's user, not created; an error says why there is none.
Status program_folder(std::string& folder);

// The program folder, created when missing as the base-directory rules ask: mode 0700, and
// so is every missing folder above it.  It holds the settings and the station's register, so
// one that exists with a wider mode is made 0700 (fileio/private_file.h).  An error names the
// folder and why.
Status ensure_program_folder(std::string& folder);

}  // namespace qrv47::station
