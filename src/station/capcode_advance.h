#pragma once
// A batch's capcode advance kept in its table file after every good pager, so that the next
// session - or another program on the same table - continues where this one stopped instead
// of programming the same capcodes again.

#include <string>

#include "common/status.h"
#include "fileio/file_lock.h"
#include "image/pager_image.h"

namespace qrv47::station {

// Stores capcodes 1 and 2 of `batch` into the table `path` and nothing else of it, under the
// table's lock (a program holding it for longer than the lock's wait makes this fail: "The
// [FILE] is in use by another program!").  A table that does not exist yet is created with
// the whole of `batch`, as File>Save would create it.  `held`: the table's lock when the
// caller holds it for a whole run (qrv47ctl's batch); it is used, and ends up on the saved file.
Status keep_capcode_advance(const std::string& path, const PagerImage& batch,
                            fileio::FileLock* held = nullptr);

}  // namespace qrv47::station
