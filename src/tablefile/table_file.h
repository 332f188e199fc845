#pragma once
// Table files (".tbl"): the 1024-byte image, raw, with the model name at offsets 993-997 as
// the only check.

#include <string>

#include "common/status.h"
#include "fileio/file_lock.h"
#include "image/addresses.h"
#include "image/pager_image.h"

namespace qrv47 {

inline constexpr int kTableModelOffset = addr::kModelName;  // five characters, "QRV47"

struct TableRead {
    enum Outcome {
        Ok,
        Missing,     // no file of that name
        NotRegular,  // a directory, FIFO, device ...
        Unreadable,  // exists but reading failed
        WrongModel,  // read, but bytes 993-997 are not "QRV47"
    } outcome = Ok;
    PagerImage image{};  // valid for Ok; a shorter file leaves the rest zero
    std::string error;   // system reason for NotRegular / Unreadable
};

// Reads at most the first 1024 bytes.  Only regular files are opened, so a FIFO or a device
// never blocks the program.
TableRead read_table_file(const std::string& path);

bool file_exists(const std::string& path);

// Writes the image over the first 1024 bytes of the file `path` names (a symbolic link is
// followed), never leaving a half-written table: see fileio::save_file for how.  Bytes an
// existing file has past 1024 stay.  With `lock`, the lock ends up on the saved file.
Status write_table_file(const std::string& path, const PagerImage& image,
                        fileio::FileLock* lock = nullptr);

}  // namespace qrv47
