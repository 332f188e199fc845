/*
 * Copies the two capcode slots of a batch image into the table file at path, creating the file
 * from the batch when it is absent. Otherwise it uses the caller's held lock or takes its own,
 * reads the table, and rewrites it only when a slot differs.
 */
#include "station/capcode_advance.h"

#include "fileio/file_lock.h"
#include "image/capcode.h"
#include "tablefile/table_file.h"

namespace qrv47::station {

Status keep_capcode_advance(const std::string& path, const PagerImage& batch,
                            fileio::FileLock* held) {
    if (!file_exists(path)) return write_table_file(path, batch);
    fileio::FileLock own;
    // A lock the caller already holds is reused, so acquiring it again here cannot fail against
    // itself.
    fileio::FileLock& lock = held && held->held() ? *held : own;
    // Only InUse stops the update; any other result of acquire() goes on, and the lock is passed
    // to the write only if it is held.
    if (!lock.held() && lock.acquire(path) == fileio::FileLock::Result::InUse)
        return Status::error(fileio::in_use_message(path));
    TableRead table = read_table_file(path);
    if (table.outcome != TableRead::Ok)
        return Status::error("The [" + path + "] could not be read: " +
                             (table.error.empty() ? "not a table file" : table.error));
    bool changed = false;
    for (int slot = 0; slot < 2; ++slot) {
        const std::uint32_t value = read_capcode_value(batch, slot);
        if (read_capcode_value(table.image, slot) == value) continue;
        store_capcode(table.image, slot, value);
        changed = true;
    }
    // When both slots already match, the file is left untouched.
    if (!changed) return Status::ok();
    if (Status s = write_table_file(path, table.image, lock.held() ? &lock : nullptr); !s)
        return Status::error("The [" + path + "] could not be saved: " + s.message());
    return Status::ok();
}

}  // namespace qrv47::station
