#pragma once
// The contents of the simulated pager's configuration memory: a 16-kbit serial EEPROM,
// 2048 bytes, of which the configuration image occupies the first 1024.

#include <array>
#include <cstdint>
#include <string>

#include "common/status.h"
#include "image/pager_image.h"

namespace qrv47::sim {

class PagerMemory {
public:
    static constexpr int kSize = 2048;
    using Bytes = std::array<std::uint8_t, kSize>;

    // Every byte 0xFF, as a new or erased part.
    static PagerMemory erased();
    // A pager as it leaves the factory: `image` at 0x000-0x3FF, the rest erased.
    static PagerMemory factory(const PagerImage& image);

    std::uint8_t read(int address) const { return bytes_[address & (kSize - 1)]; }
    void write(int address, std::uint8_t value) { bytes_[address & (kSize - 1)] = value; }

    Bytes& bytes() { return bytes_; }
    const Bytes& bytes() const { return bytes_; }
    // The first 1024 bytes, as an image.
    PagerImage image() const;

private:
    Bytes bytes_{};
};

}  // namespace qrv47::sim
