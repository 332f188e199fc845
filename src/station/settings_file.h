#pragma once
// The program's own settings: "name=value" lines in one small file in the program folder,
// shared by the window and qrv47ctl.  Spaces around '=' are allowed; '#' starts a comment
// line.  Unknown names are kept as they are, so a newer program's settings survive an older
// one, and a save changes only the lines of the names it changes: every other line and every
// comment stays as written.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

namespace qrv47::station {

// Settings are a few lines; a file much larger is not ours, and is neither read nor rewritten.
inline constexpr std::size_t kSettingsMaxBytes = 64 * 1024;

// "settings" in the program folder.
std::string settings_file_path(const std::string& program_folder);

// One line of the file as it was read.
struct SettingsLine {
    enum Kind { Blank, Comment, Setting, NotUnderstood } kind = Blank;
    std::string text;  // the line as written, without its line break
    std::string name;  // Setting: trimmed
    std::string value;
};

// The file's lines, split and classified.
std::vector<SettingsLine> parse_settings_text(const std::string& text);

// Reads the file's text.  A missing file is empty text; any other failure (not a regular
// file, unreadable, over kSettingsMaxBytes) is an error naming the file and why.
Status read_settings_text(const std::string& path, std::string& text);

// Sets (a value) or removes (nullopt) each named setting and saves the file whole (never
// half-written), under a lock so that two programs changing settings at once both keep their
// change.  Every other line is kept byte for byte; a name written twice ends as one line.
Status change_settings(const std::string& path,
                       const std::map<std::string, std::optional<std::string>>& changes);

// Every setting of the file; none when it is missing or unreadable (defaults hold then).
std::map<std::string, std::string> load_settings(const std::string& path);
// Sets one and saves the file (see change_settings).
Status save_setting(const std::string& path, const std::string& name, const std::string& value);

inline constexpr const char* kSettingConfirmEachGoodPager = "batch.confirm-each-good-pager";
// The programming register this station records into (see register/location.h).
inline constexpr const char* kSettingRegister = "register";

}  // namespace qrv47::station
