#include "station/program_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qrv47::station {

std::string program_folder_path(const std::string& xdg_data_home, const std::string& home) {
    // XDG_DATA_HOME counts only when it is an absolute path; a relative one is ignored.
    if (!xdg_data_home.empty() && xdg_data_home[0] == '/') return xdg_data_home + "/qrv47";
    const std::string base = home.empty() ? std::string(".") : home;
    return base + "/.local/share/qrv47";
}

Status ensure_program_folder(std::string& folder) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    folder = program_folder_path(xdg ? xdg : "", home ? home : "");
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return Status::error("The program folder " + folder +
                             " cannot be created: " + ec.message());
    return Status::ok();
}

}  // namespace qrv47::station
