#include "station/settings_file.h"

#include <cstdint>

#include "fileio/file_lock.h"
#include "fileio/regular_file.h"
#include "fileio/safe_save.h"

namespace qrv47::station {

namespace {
// Settings are a few lines; a file much larger is not ours.
constexpr std::size_t kMaxBytes = 64 * 1024;
}  // namespace

std::string settings_file_path(const std::string& program_folder) {
    return (program_folder.empty() || program_folder.back() == '/' ? program_folder
                                                                   : program_folder + "/") +
           "settings";
}

std::map<std::string, std::string> load_settings(const std::string& path) {
    std::map<std::string, std::string> settings;
    const fileio::FileRead read = fileio::read_regular_file(path, kMaxBytes, fileio::Bound::Refuse);
    if (read.outcome != fileio::FileRead::Ok) return settings;
    std::string line;
    auto take = [&] {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto eq = line.find('=');
        if (eq != std::string::npos && eq > 0 && line[0] != '#')
            settings[line.substr(0, eq)] = line.substr(eq + 1);
        line.clear();
    };
    for (std::uint8_t byte : read.bytes) {
        if (byte == '\n')
            take();
        else
            line += static_cast<char>(byte);
    }
    take();
    return settings;
}

Status save_setting(const std::string& path, const std::string& name, const std::string& value) {
    // Two programs changing settings at once both keep their change.
    fileio::FileLock lock;
    lock.acquire(path);
    std::map<std::string, std::string> settings = load_settings(path);
    settings[name] = value;
    std::string text;
    for (const auto& [key, v] : settings) text += key + "=" + v + "\n";
    fileio::SaveOptions options;
    options.tail = fileio::Tail::Drop;
    return fileio::save_file(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(),
                             options, lock.held() ? &lock : nullptr);
}

}  // namespace qrv47::station
