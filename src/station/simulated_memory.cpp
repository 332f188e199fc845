#include "station/simulated_memory.h"

#include "image/default_tables.h"
#include "sim/memory_file.h"
#include "station/output_target.h"

namespace qrv47::station {

Status load_simulated_memory(const std::string& memfile, sim::PagerMemory& memory) {
    // Judged before any pager is simulated: a table or a note is never taken for a memory.
    const OutputTarget target =
        memfile.empty() ? OutputTarget{} : judge_output(memfile, OutputKind::SimulatedMemory);
    if (target.refused()) return Status::error(refusal_text(target));
    if (target.decision == OutputDecision::Create) {
        memory = sim::PagerMemory::factory(assemble_default_image(default_tables()));
        return Status::ok();
    }
    return sim::load_memory_file(memfile, memory);
}

Status save_simulated_memory(const std::string& memfile, const sim::PagerMemory& memory) {
    if (memfile.empty()) return Status::ok();
    if (Status s = check_output(memfile, OutputKind::SimulatedMemory); !s) return s;
    return sim::save_memory_file(memfile, memory);
}

}  // namespace qrv47::station
