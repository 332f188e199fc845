/*
 * Builds an all-0xFF memory or one seeded with an image, and copies the first kImageSize bytes
 * back out as an image.
 */
#include "sim/pager_memory.h"

#include <algorithm>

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

PagerImage PagerMemory::image() const {
    PagerImage image{};
    std::copy(bytes_.begin(), bytes_.begin() + kImageSize, image.begin());
    return image;
}

}  // namespace qrv47::sim
