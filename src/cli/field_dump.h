#pragma once
// Every setting of the editor by machine name with its decoded value, for show / get.

#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"

namespace qrv47::cli {

using NamedValue = std::pair<std::string, std::string>;

// One field as show prints it: prompts quoted, Russian prompts as their 18 key codes, the
// band as the band list shows it.
std::string field_value(const editor::Editor& ed, const FieldDef& field);
// Every field of the field table, in table order.
std::vector<NamedValue> field_values(const editor::Editor& ed);

// In field-table order, followed by the composite summaries (spacing, function bits).
std::vector<NamedValue> dump_fields(const editor::Editor& ed);

// "name = value" lines, control characters in values escaped (an LF cannot start a line).
std::string to_text(const std::vector<NamedValue>& values);
// The exact characters, control characters as JSON escapes; always valid UTF-8.
std::string to_json(const std::vector<NamedValue>& values);
// A JSON string literal (station::json_string): quotes, backslashes and control characters
// escaped, a byte that is not UTF-8 as \ufffd.
std::string json_string(const std::string& value);

}  // namespace qrv47::cli
