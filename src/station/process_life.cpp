#include "station/process_life.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <fstream>
#include <sstream>
#include <vector>

namespace qrv47::station {
namespace {

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string boot_id() {
    return first_line("/proc/sys/kernel/random/boot_id");
}

// The inode of the process namespace the pids of /proc are numbered in: "pid:[4026531836]".
std::string pid_namespace() {
    char target[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/pid", target, sizeof target - 1);
    if (n <= 0) return {};
    std::string s(target, static_cast<std::size_t>(n));
    const auto open = s.find('['), close = s.find(']');
    if (open == std::string::npos || close == std::string::npos || close < open) return {};
    return s.substr(open + 1, close - open - 1);
}

// Field 22 of /proc/PID/stat: when the process started, in clock ticks after boot.  The
// command name (field 2) may hold spaces and brackets, so fields are counted after its last ')'.
std::string start_time(int pid) {
    const std::string stat = first_line("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int i = 3; i <= 22; ++i)
        if (!(fields >> field)) return {};
    return field;
}

std::vector<std::string> split(const std::string& s, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

}  // namespace

std::string process_incarnation(int pid) {
    const std::string boot = boot_id(), ns = pid_namespace(), start = start_time(pid);
    if (boot.empty() || ns.empty() || start.empty()) return {};
    return boot + ":" + ns + ":" + start;
}

bool owner_gone(const std::string& owner) {
    const std::vector<std::string> parts = split(owner, '/');
    // station/pid/incarnation, and the run of a process on several boards after it.
    if (parts.size() != 3 && parts.size() != 4) return false;
    const std::vector<std::string> life = split(parts[2], ':');
    if (life.size() != 3 || life[0] != boot_id() || life[1] != pid_namespace()) return false;
    char* end = nullptr;
    const long pid = std::strtol(parts[1].c_str(), &end, 10);
    if (end == parts[1].c_str() || *end != '\0' || pid <= 0) return false;
    const std::string start = start_time(static_cast<int>(pid));
    // A process /proc hides from us (another user's, hidepid) is taken to live.
    if (start.empty()) return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    // Its pid now names a later process.
    return start != life[2];
}

}  // namespace qrv47::station
