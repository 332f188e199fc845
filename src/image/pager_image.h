#pragma once
// The pager configuration image: the 1024 bytes of the pager's configuration memory, address
// for address, and the two bit-field primitives most settings are stored through.

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/status.h"

namespace qrv47 {

// Highest image address.  Buffers elsewhere are sized from it.
inline constexpr int kImageUpperBound = 1023;
inline constexpr std::size_t kImageSize = kImageUpperBound + 1;

using PagerImage = std::array<std::uint8_t, kImageSize>;

// (image[address] >> bit) & (2^width - 1); width 8 returns the whole byte.
std::uint8_t read_field(const PagerImage& image, int address, int bit, int width);

// Replaces the bits [bit, bit + width) of image[address] by value.  A field that would cross
// the byte, a value that does not fit the width, or an address outside the image is refused
// and the image left unchanged.
Status write_field(PagerImage& image, int address, int bit, std::uint8_t value, int width);

// The check a table file must pass: the model name "QRV47" in its place.  An image read from
// a pager that fails it is no pager's image either.
bool has_model_name(const PagerImage& image);

}  // namespace qrv47
