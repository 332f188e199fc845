#include "station/pager_backup.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/capcode.h"
#include "image/pager_charset.h"
#include "tablefile/table_file.h"

namespace qrv47::station {

namespace {
bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}
}  // namespace

std::string backup_file_name(const std::string& dir, std::time_t time, const PagerImage& pager) {
    std::tm local{};
    localtime_r(&time, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%S", &local);
    char capcode[16];
    std::snprintf(capcode, sizeof capcode, "%07u",
                  static_cast<unsigned>(read_capcode_value(pager, 0)));
    const std::string stem =
        (dir.empty() || dir.back() == '/' ? dir : dir + "/") + stamp + "-" + capcode;
    std::string name = stem + ".tbl";
    for (int n = 2; exists(name); ++n) name = stem + "-" + std::to_string(n) + ".tbl";
    return name;
}

Status save_pager_backup(const std::string& dir, const PagerImage& pager, std::string& saved) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0)
        return Status::error("backup folder " + dir + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return Status::error("backup folder " + dir + " is not a folder");
    PagerImage table = pager;
    FromPagerCharset(table);
    const std::string name = backup_file_name(dir, std::time(nullptr), pager);
    if (Status s = write_table_file(name, table); !s) return s;
    saved = name;
    return Status::ok();
}

}  // namespace qrv47::station
