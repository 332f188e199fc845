#include "station/simulated_memory.h"

#include <sys/stat.h>

#include "image/default_tables.h"
#include "sim/memory_file.h"

namespace qrv47::station {

Status load_simulated_memory(const std::string& memfile, sim::PagerMemory& memory) {
    struct stat st {};
    if (memfile.empty() || ::stat(memfile.c_str(), &st) != 0) {
        memory = sim::PagerMemory::factory(assemble_default_image(default_tables()));
        return Status::ok();
    }
    return sim::load_memory_file(memfile, memory);
}

Status save_simulated_memory(const std::string& memfile, const sim::PagerMemory& memory) {
    if (memfile.empty()) return Status::ok();
    return sim::save_memory_file(memfile, memory);
}

}  // namespace qrv47::station
