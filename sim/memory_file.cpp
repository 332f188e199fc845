/*
 * Moves the simulated pager's memory between a raw file and a PagerMemory. Loading reads a bounded
 * regular file and copies it over an erased memory; saving hands all kSize bytes to the shared
 * save routine, dropping any old tail.
 */
#include "sim/memory_file.h"

#include <algorithm>

#include "fileio/regular_file.h"
#include "fileio/safe_save.h"

namespace qrv47::sim {

Status load_memory_file(const std::string& path, PagerMemory& memory) {
    const fileio::FileRead f =
        fileio::read_regular_file(path, PagerMemory::kSize, fileio::Bound::Refuse);
    if (f.outcome == fileio::FileRead::TooLarge)
        return Status::error("memory file " + path + " is larger than " +
                             std::to_string(PagerMemory::kSize) + " bytes");
    if (f.outcome != fileio::FileRead::Ok)
        return Status::error("cannot read memory file " + path + ": " + f.error);
    // Erasing first makes a short file leave every byte past its end at 0xFF rather than at what
    // the memory held before.
    memory = PagerMemory::erased();
    std::copy(f.bytes.begin(), f.bytes.end(), memory.bytes().begin());
    return Status::ok();
}

Status save_memory_file(const std::string& path, const PagerMemory& memory) {
    const auto& bytes = memory.bytes();
    if (Status s = fileio::save_file(path, bytes.data(), bytes.size(), {fileio::Tail::Drop}); !s)
        return Status::error("cannot save memory file " + path + ": " + s.message());
    return Status::ok();
}

}  // namespace qrv47::sim
