#pragma once
// Field names as a technician types them: any letter case, a suggestion for a near miss, and
// the list of every name with what it takes (`qrv47ctl fields`).

#include <string>
#include <string_view>
#include <vector>

#include "image/field_table.h"

namespace qrv47::cli {

// The field of that name, letter case ignored; null when there is none.
const FieldDef* lookup_field(std::string_view name);

// The name among `names` nearest to `wanted` by edit distance (letter case ignored), when it
// is near enough to be a likely slip; empty otherwise.
std::string nearest_name(std::string_view wanted, const std::vector<std::string>& names);

// "no field named capcod1; did you mean capcode1?"
std::string no_such_field(std::string_view wanted, const std::vector<std::string>& names);

// Every settable field's name.
std::vector<std::string> field_names();

// One line per field whose name matches PATTERN (a shell pattern such as "capcode1.*", or
// else a part of the name; letter case ignored; empty matches all): name, kind, and its
// unit and range or its list entries.
std::vector<std::string> field_descriptions(const std::string& pattern);

// The kind and what a field takes, as that list shows it.
struct FieldDescription {
    std::string kind;    // "switch", "list", "number", "digits", "text", "slider", "derived"
    std::string values;  // "on | off", "\"2400 bps\" | \" 512 bps\" | ...", a range
};
FieldDescription describe_field(const FieldDef& field);

}  // namespace qrv47::cli
