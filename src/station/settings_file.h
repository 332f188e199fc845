#pragma once
// The program's own settings: "name=value" lines in one small file in the program folder,
// shared by the window and qrv47ctl.  Unknown names are kept as they are, so a newer
// program's settings survive an older one.

#include <map>
#include <string>

#include "common/status.h"

namespace qrv47::station {

// "settings" in the program folder.
std::string settings_file_path(const std::string& program_folder);

// Every setting of the file; none when it is missing or unreadable (defaults hold then).
std::map<std::string, std::string> load_settings(const std::string& path);
// Sets one and saves the file whole (never half-written).
Status save_setting(const std::string& path, const std::string& name, const std::string& value);

inline constexpr const char* kSettingConfirmEachGoodPager = "batch.confirm-each-good-pager";
// The programming register this station records into (a postgresql:// URL or a SQLite file).
inline constexpr const char* kSettingRegister = "register";

}  // namespace qrv47::station
