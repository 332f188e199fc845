#pragma once
// Which settings a byte of the image belongs to, from the field table: how a difference found
// by a verify or a diff is named for the technician.

#include <cstdint>
#include <string>
#include <vector>

#include "image/field_table.h"

namespace qrv47::station {

// The bits of image[address] that `field` is stored in; 0 when none.
std::uint8_t field_bits_at(const FieldDef& field, int address);

// Every field stored in any of `bits` of image[address], in table order.
std::vector<const FieldDef*> fields_at(int address, std::uint8_t bits);

// "capcode1", "menu.set-alert-disable, menu.pager-off-disable", or "(no field)".
std::string field_names_at(int address, std::uint8_t bits);

}  // namespace qrv47::station
