#pragma once
// Differences between two images as a technician reads them: the settings by name first, then
// whatever bytes no differing setting accounts for.

#include <string>
#include <vector>

#include "cli/field_dump.h"
#include "image/pager_image.h"
#include "programming/operations.h"

namespace qrv47::cli {

// An image with its fields decoded as show prints them (which may depend on the editor that
// holds it: the band list, the prompt language).
struct Snapshot {
    std::vector<NamedValue> fields;
    PagerImage image{};
};
Snapshot snapshot(const editor::Editor& ed);

// "name: a -> b" for every field whose value differs, in table order; then "0x3E0: 00 -> 01"
// for every byte with a difference in bits that none of those fields is stored in.
std::vector<std::string> diff_lines(const Snapshot& a, const Snapshot& b);

}  // namespace qrv47::cli
