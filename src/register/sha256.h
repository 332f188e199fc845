#pragma once
// SHA-256 of the image written into a pager, so a record names exactly what the pager holds.

#include <cstddef>
#include <cstdint>
#include <string>

namespace qrv47::reg {

// Lower-case hex digest of `size` bytes.
std::string sha256_hex(const std::uint8_t* data, std::size_t size);

}  // namespace qrv47::reg
