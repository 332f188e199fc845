#include "station/station_identity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "station/program_folder.h"

namespace qrv47::station {

namespace {

std::string random_hex() {
    unsigned char bytes[16] = {};
    bool got = false;
    if (const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC); fd >= 0) {
        got = ::read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
        ::close(fd);
    }
    if (!got) {
        std::random_device rd;
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(rd());
    }
    std::string hex;
    char two[3];
    for (unsigned char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

bool valid_id(const std::string& id) {
    if (id.size() != 32) return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool read_id(const std::string& path, std::string& id) {
    std::ifstream in(path);
    return in && std::getline(in, id) && valid_id(id);
}

}  // namespace

Status station_id_in(const std::string& folder, std::string& id) {
    const std::string path = folder + "/" + kStationIdFile;
    if (read_id(path, id)) return Status::ok();
    // Written whole under another name, then linked in place: two programs starting at once
    // agree on the first one linked.
    const std::string made = random_hex() + "\n";
    const std::string temp = path + ".new-" + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return Status::error("cannot make " + path);
    const bool written =
        ::write(fd, made.data(), made.size()) == static_cast<ssize_t>(made.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    // A damaged file (not an id) is replaced; a good one made meanwhile by another program
    // is kept.
    const bool damaged = ::access(path.c_str(), F_OK) == 0;
    const bool linked = written && (damaged ? ::rename(temp.c_str(), path.c_str())
                                            : ::link(temp.c_str(), path.c_str())) == 0;
    ::unlink(temp.c_str());
    if (read_id(path, id)) return Status::ok();
    return Status::error(linked ? "cannot read " + path : "cannot make " + path);
}

std::string station_id() {
    // Read once: a process is one station for its whole life.
    static const std::string id = [] {
        std::string folder, found;
        if (ensure_program_folder(folder) && station_id_in(folder, found)) return found;
        return random_hex();
    }();
    return id;
}

}  // namespace qrv47::station
