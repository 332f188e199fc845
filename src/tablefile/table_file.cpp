/*
 * Reads and writes table files through the fileio helpers. A read takes at most kImageSize bytes
 * and maps each file outcome onto a table outcome; the model-name check then decides Ok or
 * WrongModel. A write hands the image to save_file and keeps any bytes past it.
 */
#include "tablefile/table_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "fileio/regular_file.h"
#include "fileio/safe_save.h"

namespace qrv47 {

// Any failing stat counts as absent, including one refused for permission; a directory counts as
// existing.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

TableRead read_table_file(const std::string& path) {
    using fileio::FileRead;
    const FileRead f = fileio::read_regular_file(path, kImageSize, fileio::Bound::FirstBytes);
    TableRead r;
    r.error = f.error;
    switch (f.outcome) {
        case FileRead::Missing:
            r.outcome = TableRead::Missing;
            return r;
        case FileRead::NotRegular:
            r.outcome = TableRead::NotRegular;
            return r;
        case FileRead::Unreadable:
        // A TooLarge report is reported to callers as Unreadable, with the fileio error text kept.
        case FileRead::TooLarge:
            r.outcome = TableRead::Unreadable;
            return r;
        case FileRead::Ok:
            break;
    }
    // The fill comes before the copy because the copy writes only as many bytes as were read.
    r.image.fill(0);
    std::copy(f.bytes.begin(), f.bytes.end(), r.image.begin());
    // The model check runs on the zero-padded image, so a short file is judged the same way as a
    // full one.
    r.outcome = has_model_name(r.image) ? TableRead::Ok : TableRead::WrongModel;
    return r;
}

Status write_table_file(const std::string& path, const PagerImage& image, fileio::FileLock* lock) {
    return fileio::save_file(path, image.data(), image.size(), {fileio::Tail::Keep}, lock);
}

}  // namespace qrv47
