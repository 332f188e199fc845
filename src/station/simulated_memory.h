#pragma once
// The simulated pager's memory between runs: kept in a memory file of 2048 raw bytes.

#include <string>

#include "common/status.h"
#include "sim/pager_memory.h"

namespace qrv47::station {

// MEMFILE when it exists, else a QRV47 as it leaves the factory (the default image, the rest
// of the memory erased).  An empty name is always a factory-fresh pager.
Status load_simulated_memory(const std::string& memfile, sim::PagerMemory& memory);

// Keeps the memory in MEMFILE; an empty name keeps nothing.
Status save_simulated_memory(const std::string& memfile, const sim::PagerMemory& memory);

}  // namespace qrv47::station
