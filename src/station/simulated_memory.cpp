#include "station/simulated_memory.h"

#include <sys/stat.h>

#include "image/default_tables.h"

namespace qrv47::station {

Status load_simulated_memory(const std::string& memfile, sim::PagerMemory& memory) {
    struct stat st {};
    if (memfile.empty() || ::stat(memfile.c_str(), &st) != 0) {
        memory = sim::PagerMemory::factory(assemble_default_image(default_tables()));
        return Status::ok();
    }
    return memory.load(memfile);
}

Status save_simulated_memory(const std::string& memfile, const sim::PagerMemory& memory) {
    if (memfile.empty()) return Status::ok();
    return memory.save(memfile);
}

}  // namespace qrv47::station
