/*
 * Reads and writes bit fields that lie within one byte of the pager image, and checks whether the
 * image carries the expected model name.
 */
#include "image/pager_image.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "image/addresses.h"

namespace qrv47 {

namespace {
bool valid_address(int address) {
    return address >= 0 && address <= kImageUpperBound;
}
bool valid_shape(int bit, int width) {
    return bit >= 0 && width >= 1 && bit + width <= 8;
}
}  // namespace

std::uint8_t read_field(const PagerImage& image, int address, int bit, int width) {
    // A bad address, or a field that crosses the byte, reads as 0, which cannot be told apart from
    // a stored zero.
    if (!valid_address(address) || !valid_shape(bit, width)) return 0;
    const unsigned mask = (1u << width) - 1u;
    return static_cast<std::uint8_t>((image[address] >> bit) & mask);
}

Status write_field(PagerImage& image, int address, int bit, std::uint8_t value, int width) {
    if (!valid_address(address))
        return Status::error("field address " + std::to_string(address) + " outside the image");
    if (!valid_shape(bit, width))
        return Status::error("overflow: field of width " + std::to_string(width) + " at bit " +
                             std::to_string(bit) + " crosses the byte");
    const unsigned mask = ((1u << width) - 1u) << bit;
    const unsigned shifted = static_cast<unsigned>(value) << bit;
    // Rejects values wider than the field, e.g. value 4 at width 2. At bit 0 it sets bit 2,
    // outside the mask; at bit 6 the shift reaches 256.
    if (shifted > 0xFFu || (shifted & ~mask) != 0)
        return Status::error("overflow: value " + std::to_string(value) + " does not fit " +
                             std::to_string(width) + " bit(s)");
    // Only the field's bits change; the rest of the byte is kept.
    image[address] = static_cast<std::uint8_t>((image[address] & ~mask) | shifted);
    return Status::ok();
}

bool has_model_name(const PagerImage& image) {
    return std::memcmp(image.data() + addr::kModelName, addr::kModelNameText,
                       addr::kModelNameLength) == 0;
}

}  // namespace qrv47
