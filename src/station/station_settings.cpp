/*
 * Holds the station's settings: it checks values, reads the settings file into memory and writes
 * back only what was changed. The `help_texts` map is the one list of known keys, so `known`,
 * `help`, `every_key` and `known_key_like` all read it. `check` holds each key's rule and serves
 * both `load`, which reports a bad value but keeps it, and `set`, which refuses it. `load` clears
 * every map before reading. `set` and `unset` record each edit in `changes_`, and `save` hands
 * only those edits to `change_settings`, so lines not touched keep their text.
 */
#include "station/station_settings.h"

#include <algorithm>

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "common/link_type.h"
#include "language/language_setup.h"
#include "register/location.h"
#include "station/label_sizes.h"
#include "station/program_folder.h"
#include "station/same_board.h"
#include "station/settings_file.h"

namespace qrv47::station {

namespace {

// Counted in bytes, not characters: a name in a script of two-byte letters fits at most 32 of
// them.
constexpr std::size_t kMaxStationName = 64;

bool absolute_path(const std::string& v) {
    return !v.empty() && v[0] == '/';
}

// Only C0 controls and DEL count; bytes from 0x80 up pass, so UTF-8 text is not refused here.
bool has_control(const std::string& v) {
    for (unsigned char c : v)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

// Well-formed UTF-8, so a name shows the same on every terminal and in the register.
bool valid_utf8(const std::string& s) {
    // The lead byte gives the number of continuation bytes. For "é" (C3 A9), C3 gives 1, A9 & 0xC0
    // is 0x80, and i moves to 2. Stray continuation bytes, C0, C1 and F5 to FF as lead bytes fall
    // to 4 and are refused.
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t extra = c < 0x80                 ? 0
                                  : c >= 0xC2 && c <= 0xDF ? 1
                                  : c >= 0xE0 && c <= 0xEF ? 2
                                  : c >= 0xF0 && c <= 0xF4 ? 3
                                                           : 4;
        // The sequence's last byte is at i + extra, so it must be below the size. A lone C3 at the
        // end (i 0, extra 1, size 1) is refused.
        if (extra == 4 || (extra > 0 && i + extra >= s.size())) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// Empty means usable. The absolute-path test comes first, so a relative path that also holds a
// control character is reported as relative.
std::string path_problem(const std::string& key, const std::string& value, const char* what) {
    if (!absolute_path(value))
        return key + " must be " + what + "'s absolute path (starting with /), not \"" + value +
               "\"";
    if (has_control(value)) return key + " holds a control character";
    return {};
}

// Joined in the order `offered_languages` gives, for example "en, es, fr", for help and error
// texts.
std::string language_codes() {
    std::string codes;
    for (const OfferedLanguage& l : offered_languages())
        codes += (codes.empty() ? "" : ", ") + std::string(l.code);
    return codes;
}

// Built on the first call only, so the label sizes and languages named in the help are those known
// at that moment. Adding a key here makes it known to `load`, `check` and `every_key`.
const std::map<std::string, std::string>& help_texts() {
    static const std::map<std::string, std::string> texts{
        {kKeyLink, "programmer link: lpt or usb"},
        {kKeyPort, "the programmer's device: /dev/parportN, or the USB board's serial device"},
        {kKeyLog, "production log: one CSV line per pager programmed (absolute path)"},
        {kKeyBackup, "folder for a copy of each pager taken before a write (absolute path)"},
        {kKeyStation, "this station's name in the register (default: the host name)"},
        {kKeyRegister,
         "programming register: postgresql://USER@HOST/DB, libpq's host=… dbname=…, or a "
         "SQLite file's absolute path; never a password (~/.pgpass, a service file or "
         "PGPASSWORD hold it)"},
        {kSettingConfirmEachGoodPager, "batch dialog: confirm each good pager (yes or no)"},
        {kKeyShopName, "the shop's name, heading its delivery sheets"},
        {kKeyShopAddress, "the shop's address on its delivery sheets (one line)"},
        {kKeyShopPhone, "the shop's phone number on its delivery sheets"},
        {kKeyLabelSize, "pager labels' size: " + label_size_names() + " (default " +
                            label_sizes().front().name + ")"},
        {kKeyLanguage, "the programs' language: " + language_codes() + " (unset: the desktop's)"},
        {kKeyBoards,
         "the programmer boards, USB serial devices between spaces (/dev/ttyUSB0 "
         "/dev/ttyUSB1): more than one makes a batch a gang, the window's and qrv47ctl's "
         "(a --port given wins)"},
    };
    return texts;
}

// The known key a line that is not a setting seems meant for: the first word of its text in
// lower case, "REGISTER=…", "register: …" and "register x=…" alike.  Empty when none.
std::string known_key_like(const std::string& text) {
    // Lower-case letters, digits, '.', '-' and '_' make the word, which stops at the first other
    // character. "Shop-Name: x" gives "shop-name". A blank line gives an empty word, which matches
    // no key.
    std::string word;
    std::size_t i = text.find_first_not_of(" \t");
    for (; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_') break;
        word += c;
    }
    return help_texts().count(word) ? word : std::string();
}

}  // namespace

// Splits on single spaces and drops empty words, so "/dev/ttyUSB0  /dev/ttyUSB1" gives two paths.
// A tab is not a separator and stays inside a word.
std::vector<std::string> split_boards(const std::string& value) {
    std::vector<std::string> boards;
    std::size_t i = 0;
    while (i < value.size()) {
        const std::size_t end = value.find(' ', i);
        // With no space left, `end` is npos and substr takes the rest of the value.
        const std::string word = value.substr(i, end == std::string::npos ? end : end - i);
        if (!word.empty()) boards.push_back(word);
        if (end == std::string::npos) break;
        i = end + 1;
    }
    return boards;
}

// Puts one space between paths, so splitting the result gives the same list back.
std::string join_boards(const std::vector<std::string>& boards) {
    std::string value;
    for (const std::string& b : boards) value += (value.empty() ? "" : " ") + b;
    return value;
}

// Gives "" when there is no program folder, the file cannot be read, the key is unset or its value
// is not an offered language. The load's problems are dropped here and not reported.
std::string station_language() {
    std::string folder;
    if (!program_folder(folder)) return {};
    StationSettings settings;
    std::vector<SettingsProblem> problems;
    if (!settings.load(folder, problems)) return {};
    const std::string value = settings.get(kKeyLanguage).value_or("");
    return is_offered_language(value) ? value : std::string();
}

std::string describe(const SettingsProblem& problem) {
    return problem.line > 0 ? "line " + std::to_string(problem.line) + ": " + problem.message
                            : problem.message;
}

// The boards key and the batch dialog's setting are not in this list. `every_key` adds them after
// it.
const std::vector<std::string>& StationSettings::keys() {
    static const std::vector<std::string> k{
        kKeyLink,     kKeyPort,        kKeyLog,       kKeyBackup,    kKeyStation, kKeyRegister,
        kKeyShopName, kKeyShopAddress, kKeyShopPhone, kKeyLabelSize, kKeyLanguage};
    return k;
}

std::string StationSettings::help(const std::string& key) {
    const auto found = help_texts().find(key);
    return found == help_texts().end() ? std::string() : found->second;
}

// The extra keys follow in the map's order, which sorts them by name.
std::vector<std::string> StationSettings::every_key() {
    std::vector<std::string> out = keys();
    for (const auto& entry : help_texts())
        if (std::find(out.begin(), out.end(), entry.first) == out.end()) out.push_back(entry.first);
    return out;
}

bool StationSettings::known(const std::string& key) {
    return help_texts().count(key) > 0;
}

// The general rules (known key, not empty, no control character, no space at either end) apply to
// every key before its own rule.
std::string StationSettings::check(const std::string& key, const std::string& value) {
    if (!known(key)) return "there is no setting named \"" + key + "\"";
    if (value.empty()) return key + " needs a value (unset removes it)";
    // A value is one line of the file, read back trimmed: anything else would not come back
    // as it was set, or would add a line of its own.
    if (has_control(value)) return key + " holds a control character (a line break, a tab ...)";
    if (value.front() == ' ' || value.back() == ' ')
        return key + " cannot begin or end with a space";
    if (key == kKeyLink) {
        if (value != "lpt" && value != "usb")
            return "link must be lpt or usb, not \"" + value + "\"";
        return {};
    }
    if (key == kKeyPort) {
        // A bare "/dev/" is refused by the size test.
        if (value.compare(0, 5, "/dev/") != 0 || value.size() == 5 || has_control(value))
            return "port must be a device's absolute path such as /dev/parport0 or "
                   "/dev/ttyUSB0, not \"" +
                   value + "\"";
        return {};
    }
    if (key == kKeyLog) {
        if (std::string p = path_problem(key, value, "a file"); !p.empty()) return p;
        // A value such as "/var/log/" names a folder and would give the log no file name.
        if (value.back() == '/') return "log must name a file, not the folder \"" + value + "\"";
        return {};
    }
    if (key == kKeyBackup) {
        if (std::string p = path_problem(key, value, "a folder"); !p.empty()) return p;
        // Said now rather than at the first pager of a batch, when the operator is not at the
        // keyboard that set it.
        struct stat st {};
        // The folder must exist both when it is set and when the file is loaded. stat follows
        // symbolic links, so a link to a folder passes.
        if (::stat(value.c_str(), &st) != 0)
            return "backup: the folder " + value + " cannot be used: " + std::strerror(errno);
        if (!S_ISDIR(st.st_mode)) return "backup: " + value + " is not a folder";
        return {};
    }
    if (key == kKeyLabelSize) {
        if (!find_label_size(value))
            return "label-size must be one of " + label_size_names() + ", not \"" + value + "\"";
        return {};
    }
    if (key == kKeyLanguage) {
        if (!is_offered_language(value))
            return "language must be one of " + language_codes() + ", not \"" + value + "\"";
        return {};
    }
    // Shop texts are checked only for valid UTF-8 and carry no length limit.
    if (key == kKeyShopName || key == kKeyShopAddress || key == kKeyShopPhone) {
        if (!valid_utf8(value)) return key + " must be text (UTF-8)";
        return {};
    }
    if (key == kKeyStation) {
        if (has_control(value) || !valid_utf8(value))
            return "station must be a printable name (no control characters)";
        if (value.size() > kMaxStationName)
            return "station must be at most " + std::to_string(kMaxStationName) + " bytes long";
        return {};
    }
    if (key == kKeyRegister) {
        // The password first: mending what else is wrong would still leave it in the file.
        if (std::string p = reg::password_problem(value); !p.empty()) return "register: " + p;
        if (std::string p = reg::location_problem(value); !p.empty()) return "register: " + p;
        // A relative file would move with the folder the program is started from.
        if (reg::location_kind(value) == reg::LocationKind::SqliteFile && !absolute_path(value))
            return "register: a SQLite register is a file's absolute path (starting with /), "
                   "not \"" +
                   value + "\"";
        return {};
    }
    // The general rules have already refused tabs and line breaks, so only spaces separate the
    // paths.
    if (key == kKeyBoards) {
        const std::vector<std::string> boards = split_boards(value);
        for (const std::string& board : boards)
            if (board.compare(0, 5, "/dev/") != 0 || board.size() == 5)
                return "boards must be device paths between spaces such as /dev/ttyUSB0 "
                       "/dev/ttyUSB1, not \"" +
                       board + "\"";
        // The pair indexes the two entries that name one board, so both are quoted in the message.
        if (const auto twice = repeated_board(boards))
            return "boards: " + repeated_board_text(boards[twice->first], boards[twice->second]);
        return {};
    }
    if (key == kSettingConfirmEachGoodPager) {
        if (value != "yes" && value != "no")
            return std::string(kSettingConfirmEachGoodPager) + " must be yes or no";
        return {};
    }
    // A known key that has no rule of its own here is accepted once the general rules pass.
    return {};
}

// An unknown key may be "register" misspelt, so its value is redacted as a register location would
// be.
std::string StationSettings::shown(const std::string& key, const std::string& value) {
    return key == kKeyRegister || !known(key) ? reg::redacted(value) : value;
}

// Every map is cleared first, so a second load keeps neither values nor pending edits from the
// first.
Status StationSettings::load(const std::string& folder, std::vector<SettingsProblem>& problems) {
    values_.clear();
    lines_.clear();
    changes_.clear();
    std::string text;
    if (Status s = read_settings_text(settings_file_path(folder), text); !s) {
        problems.push_back({0, s.message()});
        return s;
    }
    std::map<std::string, int> seen;
    // The 1-based position of each entry that `parse_settings_text` returns, used as the line
    // number in problems and in `lines_`.
    int number = 0;
    for (const SettingsLine& line : parse_settings_text(text)) {
        ++number;
        // A malformed or unknown line that looks like a known key is reported with `looks_like`
        // set and is not stored. For example "Register=..." is stored neither as "Register" nor as
        // "register".
        if (line.kind == SettingsLine::NotUnderstood ||
            (line.kind == SettingsLine::Setting && !known(line.name))) {
            if (const std::string key = known_key_like(line.text); !key.empty()) {
                // The line itself is not quoted: it may hold the register's password.
                problems.push_back({number,
                                    "this line is not a setting but looks like " + key +
                                        ": write it as " + key + "=VALUE (" + key +
                                        " is not taken from it)",
                                    key});
                continue;
            }
        }
        // The text is redacted because a mistyped register line may carry a password.
        if (line.kind == SettingsLine::NotUnderstood) {
            problems.push_back(
                {number, "not a setting (name=value): \"" + reg::redacted(line.text) + "\""});
            continue;
        }
        // Entries that are neither settings nor malformed are passed over without a problem.
        if (line.kind != SettingsLine::Setting) continue;
        if (!known(line.name)) {
            problems.push_back({number, "unknown setting \"" + line.name + "\" (kept as it is)"});
        } else if (std::string why = check(line.name, line.value); !why.empty()) {
            problems.push_back({number, why});
        }
        // `seen` keeps the first line of each name, and the later line overwrites `values_` and
        // `lines_`. So the last value wins, and the message points back to the first one.
        if (const auto earlier = seen.find(line.name); earlier != seen.end())
            problems.push_back({number, line.name + " is set again (first on line " +
                                            std::to_string(earlier->second) + "): this line wins"});
        else
            seen[line.name] = number;
        // Unknown names and refused values are stored too. They stay readable through `values()`,
        // and each user checks them again.
        values_[line.name] = line.value;
        lines_[line.name] = number;
    }
    // Success even with problems listed: only an unreadable file makes `load` fail.
    return {};
}

std::optional<std::string> StationSettings::get(const std::string& key) const {
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

int StationSettings::line_of(const std::string& key) const {
    const auto found = lines_.find(key);
    return found == lines_.end() ? 0 : found->second;
}

// After a set, `line_of` gives 0, since the value no longer comes from a line of the file.
Status StationSettings::set(const std::string& key, const std::string& value) {
    if (std::string why = check(key, value); !why.empty()) return Status::error(why);
    values_[key] = value;
    lines_.erase(key);
    changes_[key] = value;
    return {};
}

Status StationSettings::unset(const std::string& key) {
    // A name that is unknown but was read from the file can still be unset, which removes a line
    // `load` reported.
    if (!known(key) && !values_.count(key))
        return Status::error("there is no setting named \"" + key + "\"");
    values_.erase(key);
    lines_.erase(key);
    // nullopt in `changes_` marks the key for removal when `save` runs.
    changes_[key] = std::nullopt;
    return {};
}

Status StationSettings::save(const std::string& folder) const {
    // With no edits the file is not even opened.
    if (changes_.empty()) return {};
    return change_settings(settings_file_path(folder), changes_);
}

}  // namespace qrv47::station
