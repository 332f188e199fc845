#pragma once
// The simulated pager's memory kept in a file between runs: its 2048 bytes, raw.

#include <string>

#include "common/status.h"
#include "sim/pager_memory.h"

namespace qrv47::sim {

// A shorter file fills the start and leaves the rest erased.  A longer file, a file that is
// not a regular file (a directory, /dev/zero, a FIFO) or one that cannot be read is refused
// with a message; at most 2049 bytes are ever read.
Status load_memory_file(const std::string& path, PagerMemory& memory);

// Saved as tables are: a unique temporary renamed over the file, links followed, so two
// simulations saving at once never collide and a failed save keeps the old file.
Status save_memory_file(const std::string& path, const PagerMemory& memory);

}  // namespace qrv47::sim
