#include "sim/pager_memory.h"

#include <algorithm>

#include "sim/memory_file.h"

namespace qrv47::sim {

PagerMemory PagerMemory::erased() {
    PagerMemory m;
    m.bytes_.fill(0xFF);
    return m;
}

PagerMemory PagerMemory::factory(const PagerImage& image) {
    PagerMemory m = erased();
    std::copy(image.begin(), image.end(), m.bytes_.begin());
    return m;
}

// Kept as members for their callers; the file handling lives in memory_file.cpp.
Status PagerMemory::load(const std::string& path) {
    return load_memory_file(path, *this);
}

Status PagerMemory::save(const std::string& path) const {
    return save_memory_file(path, *this);
}

PagerImage PagerMemory::image() const {
    PagerImage image{};
    std::copy(bytes_.begin(), bytes_.begin() + kImageSize, image.begin());
    return image;
}

}  // namespace qrv47::sim
