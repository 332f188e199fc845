/*
 * Decides whether port names reach one board by turning each name into an identity. A name that
 * stat finds to be a character or block device is identified by its device number; any other name
 * by its weakly canonical path, or the name itself when that fails. same_board compares two
 * identities, and repeated_board compares each name with every earlier one.
 */
#include "station/same_board.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace qrv47::station {

namespace {

struct BoardIdentity {
    bool device = false;
    dev_t rdev = 0;
    std::string path;  // canonical where it can be made, else as given
};

BoardIdentity identity_of(const std::string& name) {
    BoardIdentity id;
    struct stat st {};
    // stat follows symbolic links, so a link to a device yields the device's own st_rdev.
    if (::stat(name.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
        id.device = true;
        id.rdev = st.st_rdev;
        return id;
    }
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(name, ec);
    id.path = ec ? name : canonical.string();
    return id;
}

bool same_identity(const BoardIdentity& a, const BoardIdentity& b) {
    // A device name and a non-device name never match.
    if (a.device != b.device) return false;
    return a.device ? a.rdev == b.rdev : a.path == b.path;
}

}  // namespace

bool same_board(const std::string& a, const std::string& b) {
    return same_identity(identity_of(a), identity_of(b));
}

std::optional<std::pair<std::size_t, std::size_t>> repeated_board(
    const std::vector<std::string>& ports) {
    std::vector<BoardIdentity> ids;
    ids.reserve(ports.size());
    for (const std::string& p : ports) ids.push_back(identity_of(p));
    // The later index is the outer loop, so the pair with the smallest second index comes first.
    // For names A, B, A2, with A2 reaching A's board, it returns (0, 2).
    for (std::size_t j = 1; j < ids.size(); ++j)
        for (std::size_t i = 0; i < j; ++i)
            if (same_identity(ids[i], ids[j])) return std::make_pair(i, j);
    return std::nullopt;
}

std::string repeated_board_text(const std::string& first, const std::string& second) {
    if (first == second) return first + " is named twice: one board takes one port";
    return first + " and " + second + " name the same board: one board takes one port";
}

}  // namespace qrv47::station
