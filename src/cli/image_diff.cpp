#include "cli/image_diff.h"

#include <cstdio>

#include "cli/cli_operator.h"
#include "station/field_coverage.h"

namespace qrv47::cli {

using station::field_bits_at;

namespace {
std::string hex_byte(unsigned v) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}
std::string hex_address(int a) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "0x%03X", static_cast<unsigned>(a));
    return buf;
}
}  // namespace

Snapshot snapshot(const editor::Editor& ed) {
    return {field_values(ed), ed.image};
}

std::vector<std::string> diff_lines(const Snapshot& a, const Snapshot& b) {
    std::vector<std::string> lines;
    std::vector<const FieldDef*> differing;
    for (std::size_t i = 0; i < a.fields.size() && i < b.fields.size(); ++i) {
        if (a.fields[i].second == b.fields[i].second) continue;
        lines.push_back(a.fields[i].first + ": " + terminal_safe(a.fields[i].second) + " -> " +
                        terminal_safe(b.fields[i].second));
        if (const FieldDef* f = find_field(a.fields[i].first)) differing.push_back(f);
    }
    for (int address = 0; address <= kImageUpperBound; ++address) {
        auto bits = static_cast<std::uint8_t>(a.image[address] ^ b.image[address]);
        // A difference a reported field explains is not repeated; every other one is shown,
        // even inside a field whose shown value did not change (bytes past a prompt's end).
        for (const FieldDef* f : differing)
            bits &= static_cast<std::uint8_t>(~field_bits_at(*f, address));
        if (bits == 0) continue;
        lines.push_back(hex_address(address) + ": " + hex_byte(a.image[address]) + " -> " +
                        hex_byte(b.image[address]));
    }
    return lines;
}

}  // namespace qrv47::cli
