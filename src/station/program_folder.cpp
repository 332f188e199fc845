#include "station/program_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "fileio/private_file.h"

namespace qrv47::station {

namespace {

bool absolute(const std::string& p) {
    return !p.empty() && p[0] == '/';
}

// getpwuid_r: several boards' threads may look the folder up at once.
std::string passwd_home() {
    struct passwd entry {};
    struct passwd* pw = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::geteuid(), &entry, buffer, sizeof buffer, &pw) != 0 || !pw) return {};
    return pw->pw_dir ? std::string(pw->pw_dir) : std::string();
}

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

std::string program_folder_path(const std::string& xdg_data_home, const std::string& home,
                                const std::string& passwd_home) {
    // XDG_DATA_HOME counts only when it is an absolute path; a relative one is ignored.
    if (absolute(xdg_data_home)) return xdg_data_home + "/qrv47";
    // Nor is a relative home taken: the folder would move with the current directory.
    const std::string base = absolute(home) ? home : passwd_home;
    if (!absolute(base)) return {};
    return (base == "/" ? std::string() : base) + "/.local/share/qrv47";
}

Status program_folder(std::string& folder) {
    const std::string home = env("HOME");
    folder = program_folder_path(env("XDG_DATA_HOME"), home,
                                 absolute(home) ? std::string() : passwd_home());
    if (folder.empty())
        return Status::error(
            "There is no program folder: HOME is not set and the user has no home folder in "
            "the password database. Set HOME or XDG_DATA_HOME.");
    return Status::ok();
}

Status ensure_program_folder(std::string& folder) {
    if (Status s = program_folder(folder); !s) return s;
    if (Status s = fileio::own_private_folder(folder); !s)
        return Status::error("The program folder " + folder + " cannot be created: " + s.message());
    return Status::ok();
}

}  // namespace qrv47::station
