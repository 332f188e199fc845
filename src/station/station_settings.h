#pragma once
// A station is set up once: the link, its port, the production log, the backup folder, the
// station's name and the register live in the settings file of the program folder, which the
// window and qrv47ctl both read.  Options on a command line still win over the file, and the
// file wins over the built-in defaults (see settings_precedence.h).
//
// A value the program cannot use is refused when it is set, and said with its line number
// when the file holds one; it is never quietly replaced by a default.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"

namespace qrv47::station {

struct SettingsProblem {
    int line = 0;  // 1-based; 0: the whole file
    std::string message;
    // A line that is not a setting but looks like one of a known key (another letter case, ':'
    // for '=', words around it): that key.  A run that uses the key stops on it rather than
    // going on as if the key were not set.
    std::string looks_like = {};
};

// "line 3: …", or the message alone for the whole file.
std::string describe(const SettingsProblem& problem);

inline constexpr const char* kKeyLink = "link";
inline constexpr const char* kKeyPort = "port";
inline constexpr const char* kKeyLog = "log";
inline constexpr const char* kKeyBackup = "backup";
inline constexpr const char* kKeyStation = "station";
inline constexpr const char* kKeyRegister = "register";
// The window's boards: the USB serial ports of a station with several programmer boards, one
// line of device paths between spaces.  More than one makes the window's batch a gang.
inline constexpr const char* kKeyBoards = "boards";
// The printed papers: the shop's header on a delivery sheet, and the label stock.
inline constexpr const char* kKeyShopName = "shop-name";
inline constexpr const char* kKeyShopAddress = "shop-address";
inline constexpr const char* kKeyShopPhone = "shop-phone";
inline constexpr const char* kKeyLabelSize = "label-size";
// The programs' language: en, es, fr, de or ru; unset, the desktop's (the locale's).
inline constexpr const char* kKeyLanguage = "language";

// The device paths of a boards value, in order.
std::vector<std::string> split_boards(const std::string& value);
std::string join_boards(const std::vector<std::string>& boards);

// The language the station's settings name ("" when none, or none the programs speak): read
// before anything else is said, so that even a usage error follows it.  Creates nothing.
std::string station_language();

class StationSettings {
public:
    // link, port, log, backup, station, register and the papers' settings: what a station is
    // set up with.
    static const std::vector<std::string>& keys();
    // One line of help per key, for listings and dialogs.
    static std::string help(const std::string& key);
    // The keys above and the program's other settings (the batch dialog's choice).
    static bool known(const std::string& key);
    // Every key known(), in order: for help texts.
    static std::vector<std::string> every_key();

    // Empty when `value` is usable for `key`, else why not, naming the key: link is lpt or
    // usb, port a device's absolute path, log an absolute file path, backup an existing
    // folder's absolute path, station a printable name, register a PostgreSQL location or a
    // SQLite file's absolute path.
    static std::string check(const std::string& key, const std::string& value);

    // A value as a person is shown it (a listing, a dialog's field): the register's location
    // without its password, and so is an unknown key's value, which may be the register's
    // misspelt.  Control characters are left for the front end to make inert.
    static std::string shown(const std::string& key, const std::string& value);

    // Reads `folder`'s settings file.  A missing file holds nothing.  Lines not understood,
    // unknown names, bad values and names given twice are added to `problems` with their line
    // numbers; the values are kept (a bad one is refused again where it would be used).  A
    // file that cannot be read or is too large is an error, also added as line 0.
    Status load(const std::string& folder, std::vector<SettingsProblem>& problems);

    std::optional<std::string> get(const std::string& key) const;
    // The line of the file that gave `key` its value; 0 when none did (set() or not there).
    int line_of(const std::string& key) const;
    // Every setting read or set, by name (unknown names included).
    const std::map<std::string, std::string>& values() const { return values_; }

    // Refuses an unknown key or a value check() refuses.  Changes only this object until save().
    Status set(const std::string& key, const std::string& value);
    Status unset(const std::string& key);

    // Writes the changes made by set() and unset() into `folder`'s settings file; every other
    // line and comment stays, and so does what another program saved since load().  The
    // folder must exist.  A file that cannot be read or is too large is left alone: an error.
    Status save(const std::string& folder) const;

private:
    std::map<std::string, std::string> values_;
    std::map<std::string, int> lines_;
    std::map<std::string, std::optional<std::string>> changes_;
};

}  // namespace qrv47::station
