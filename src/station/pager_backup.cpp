#include "station/pager_backup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fileio/fd.h"
#include "fileio/private_file.h"
#include "fileio/safe_save.h"
#include "image/capcode.h"
#include "image/pager_charset.h"

namespace qrv47::station {

namespace {
// Far more than any number of stations can take within one second; a folder that refuses
// this many names has something else wrong with it.
constexpr int kMaxAttempts = 10000;
}  // namespace

std::string backup_file_name(const std::string& dir, std::time_t time, const PagerImage& written,
                             int attempt, const std::string& board) {
    std::tm local{};
    localtime_r(&time, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &local);
    char capcode[16];
    std::snprintf(capcode, sizeof capcode, "%07u",
                  static_cast<unsigned>(read_capcode_value(written, 0)));
    std::string stem = (dir.empty() || dir.back() == '/' ? dir : dir + "/") + stamp + "-" + capcode;
    if (!board.empty()) {
        // The device's own name, and only characters every file system takes.
        std::string tag = board.substr(board.find_last_of('/') + 1);
        for (char& c : tag)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
                c = '_';
        stem += "-" + tag;
    }
    return attempt > 1 ? stem + "-" + std::to_string(attempt) + ".tbl" : stem + ".tbl";
}

Status check_backup_folder(const std::string& dir) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT)
            return Status::error("the backup folder " + dir +
                                 " does not exist; create it, or name another folder");
        return Status::error("the backup folder " + dir + ": " + std::strerror(errno));
    }
    if (!S_ISDIR(st.st_mode)) return Status::error("the backup folder " + dir + " is not a folder");
    if (::access(dir.c_str(), W_OK | X_OK) != 0)
        return Status::error("the backup folder " + dir +
                             " cannot take files: " + std::strerror(errno));
    return fileio::check_named_folder(dir, "the backup folder");
}

Status save_pager_backup(const std::string& dir, const PagerImage& pager, const PagerImage& written,
                         std::string& saved, const std::string& board) {
    if (Status s = check_backup_folder(dir); !s) return s;
    PagerImage table = pager;
    FromPagerCharset(table);
    const std::time_t now = std::time(nullptr);
    // Looking whether a name is free and then writing it would let two stations pick the same
    // one: the name is taken by creating it, and a taken name moves on to the next suffix.
    for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
        const std::string name = backup_file_name(dir, now, written, attempt, board);
        // A backup holds the pager's customer texts: the user's alone.
        fileio::Fd fd = fileio::open_private(name, O_WRONLY | O_CREAT | O_EXCL);
        if (!fd.valid()) {
            if (errno == EEXIST) continue;
            return Status::error("backup " + name + ": " + fileio::errno_text());
        }
        if (!fileio::write_fully(fd.get(), table.data(), table.size()) || ::fsync(fd.get()) != 0) {
            const std::string why = fileio::errno_text();
            fd.reset();
            ::unlink(name.c_str());
            return Status::error("backup " + name + ": " + why);
        }
        if (::close(fd.release()) != 0) {
            const std::string why = fileio::errno_text();
            ::unlink(name.c_str());
            return Status::error("backup " + name + ": " + why);
        }
        // The new name is an entry of the folder: synced too, or a power cut right after the
        // write could lose the backup of a pager that has since been overwritten.
        if (Status s = fileio::sync_folder(dir); !s)
            return Status::error("backup " + name + ": " + s.message());
        saved = name;
        return Status::ok();
    }
    return Status::error("backup folder " + dir + ": no free name for another backup");
}

}  // namespace qrv47::station
