/*
 * Reads, parses and rewrites the line-based settings file. parse_settings_text keeps each line's
 * original text beside its kind, so change_settings can copy untouched lines verbatim and replace
 * only the lines of changed names; load_settings reduces the same parse to a name-to-value map.
 * change_settings creates the file if absent, locks it, rereads it under the lock, then saves the
 * whole new text with the lock passed along. read_settings_text is where the size cap applies and
 * a missing file becomes empty text.
 */
#include "station/settings_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdint>

#include "common/text.h"
#include "fileio/file_lock.h"
#include "fileio/private_file.h"
#include "fileio/regular_file.h"
#include "fileio/safe_save.h"

namespace qrv47::station {

std::string settings_file_path(const std::string& program_folder) {
    // A slash is added only when needed: "f" and "f/" both give "f/settings", and an empty folder
    // gives plain "settings".
    return (program_folder.empty() || program_folder.back() == '/' ? program_folder
                                                                   : program_folder + "/") +
           "settings";
}

std::vector<SettingsLine> parse_settings_text(const std::string& text) {
    std::vector<SettingsLine> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a line break still counts, while text ending in a line break adds no
        // empty line after it.
        if (end == std::string::npos) end = text.size();
        SettingsLine line;
        line.text = text.substr(start, end - start);
        start = end + 1;
        std::string body = line.text;
        // The carriage return is dropped for parsing only; `text` keeps it, so untouched lines
        // keep their line endings on a rewrite.
        if (!body.empty() && body.back() == '\r') body.pop_back();
        const std::string t = trimmed(body);
        const auto eq = t.find('=');
        if (t.empty()) {
            line.kind = SettingsLine::Blank;
        } else if (t[0] == '#') {
            line.kind = SettingsLine::Comment;
        } else if (eq == std::string::npos || eq == 0) {
            line.kind = SettingsLine::NotUnderstood;
        } else {
            line.kind = SettingsLine::Setting;
            // Only the first '=' splits: "a = b=c" gives name "a" and value "b=c".
            line.name = trimmed(t.substr(0, eq));
            line.value = trimmed(t.substr(eq + 1));
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

Status read_settings_text(const std::string& path, std::string& text) {
    text.clear();
    const fileio::FileRead read =
        fileio::read_regular_file(path, kSettingsMaxBytes, fileio::Bound::Refuse);
    switch (read.outcome) {
        case fileio::FileRead::Ok:
            text.assign(read.bytes.begin(), read.bytes.end());
            return {};
        case fileio::FileRead::Missing:
            return {};
        case fileio::FileRead::TooLarge:
            return Status::error("The settings file " + path + " is larger than " +
                                 std::to_string(kSettingsMaxBytes / 1024) +
                                 " KiB: it is not a settings file, and is neither read nor "
                                 "changed");
        default:
            return Status::error("The settings file " + path + " cannot be read: " + read.error);
    }
}

Status change_settings(const std::string& path,
                       const std::map<std::string, std::optional<std::string>>& changes) {
    // The lock is on the file itself, so it must exist before the first change: two programs
    // saving a first setting at once would otherwise each write a file of their own.  Made
    // only where nothing is under the name (a link is left to the save's rules for links).
    if (!fileio::open_private(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY).valid() &&
        errno != EEXIST)
        return Status::error("The settings file " + path +
                             " cannot be created: " + fileio::errno_text());
    fileio::FileLock lock;
    // Only an in-use lock refuses. On any other result the save goes on and receives a null lock.
    if (lock.acquire(path) == fileio::FileLock::Result::InUse)
        return Status::error(fileio::in_use_message(path));
    // Read again under the lock: what another program saved meanwhile stays.
    std::string old_text;
    if (Status s = read_settings_text(path, old_text); !s) return s;
    std::map<std::string, bool> written;
    std::string text;
    for (const SettingsLine& line : parse_settings_text(old_text)) {
        const auto change =
            line.kind == SettingsLine::Setting ? changes.find(line.name) : changes.end();
        if (change == changes.end()) {
            text += line.text + "\n";
        } else if (change->second && !written[line.name]) {
            // The first line of the name takes the value where it stood; later ones would
            // override it when read, so they go.
            text += line.name + "=" + *change->second + "\n";
            written[line.name] = true;
        }
    }
    // Names not found in the file are appended at the end in map order, so new settings arrive
    // sorted by name.
    for (const auto& [name, value] : changes)
        if (value && !written[name]) text += name + "=" + *value + "\n";
    if (text.size() > kSettingsMaxBytes)
        return Status::error("The settings file " + path + " would grow past " +
                             std::to_string(kSettingsMaxBytes / 1024) + " KiB; it is not changed");
    fileio::SaveOptions options;
    options.tail = fileio::Tail::Drop;
    options.private_file = true;
    return fileio::save_file(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                             options, lock.held() ? &lock : nullptr);
}

std::map<std::string, std::string> load_settings(const std::string& path) {
    std::map<std::string, std::string> settings;
    std::string text;
    // Any read error, an oversized file included, yields an empty map, so the defaults hold.
    if (!read_settings_text(path, text)) return settings;
    for (const SettingsLine& line : parse_settings_text(text))
        if (line.kind == SettingsLine::Setting) settings[line.name] = line.value;
    return settings;
}

Status save_setting(const std::string& path, const std::string& name, const std::string& value) {
    return change_settings(path, {{name, value}});
}

}  // namespace qrv47::station
