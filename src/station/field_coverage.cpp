#include "station/field_coverage.h"

namespace qrv47::station {

namespace {

std::uint8_t bit_range(int bit, int width) {
    return static_cast<std::uint8_t>(((1u << width) - 1u) << bit);
}

// Whole bytes from the field's address on.
std::uint8_t whole_bytes(const FieldDef& f, int address, int count) {
    return address >= f.address && address < f.address + count ? 0xFF : 0x00;
}

}  // namespace

std::uint8_t field_bits_at(const FieldDef& f, int address) {
    if (f.address < 0) return 0;  // derived from other fields, stored nowhere of its own
    switch (f.kind) {
        case FieldKind::Chk:
        case FieldKind::ChkN:
        case FieldKind::Cbo:
        case FieldKind::CboBaud:
        case FieldKind::Lng:
        case FieldKind::Lockout:
        case FieldKind::OutOfService:
            return address == f.address ? bit_range(f.bit, f.width) : 0;
        case FieldKind::Capcode:
            // Bit 7 of the first byte is the slot's enable switch, a field of its own.
            if (address == f.address) return 0x7F;
            return whole_bytes(f, address, f.width);
        case FieldKind::Digits:
        case FieldKind::Word24:
        case FieldKind::Prompt:
        case FieldKind::MenuItem:  // the list of items left in the menu, rewritten as a whole
            return whole_bytes(f, address, f.width);
        case FieldKind::Byte:
        case FieldKind::TypeCode:
        case FieldKind::Tone:
        case FieldKind::Battery:
        case FieldKind::PersonalMemory:
        case FieldKind::MailMemory:
        case FieldKind::History:
        case FieldKind::PersonalAlert:
        case FieldKind::MailAlert:
            return whole_bytes(f, address, 1);
        case FieldKind::Band:
            return 0;
    }
    return 0;
}

std::vector<const FieldDef*> fields_at(int address, std::uint8_t bits) {
    std::vector<const FieldDef*> out;
    for (const FieldDef& f : field_table())
        if (field_bits_at(f, address) & bits) out.push_back(&f);
    return out;
}

std::string field_names_at(int address, std::uint8_t bits) {
    const auto fields = fields_at(address, bits);
    if (fields.empty()) return "(no field)";
    std::string names;
    for (const FieldDef* f : fields) {
        if (!names.empty()) names += ", ";
        names += f->name;
    }
    return names;
}

}  // namespace qrv47::station
