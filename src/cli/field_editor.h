#pragma once
// One NAME=VALUE edit, made the way an operator makes it in the window: the text typed into
// its box and the focus moved on, the entry chosen in its list, the box clicked when it does
// not already show the value, the slider moved, or the function-bit or mail-drop dialog
// opened for it.  Every field kind of the field table maps to its window event here and
// nowhere else.
//
// The window refuses an edit by showing a message with a warning or error icon; those reach
// the operator.  What the tool refuses before any event (a value that is no entry of the list,
// a field the window only shows, a control the window does not offer at the moment) comes
// back as an error.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "editor/editor.h"
#include "image/field_table.h"

namespace qrv47::cli {

Status apply_edit(editor::Editor& ed, const FieldDef& field, const std::string& value);

// The entry of a list named by its caption (exactly, or ignoring the list's padding and
// letter case) or by its index.
std::optional<int> find_entry(const std::vector<std::string_view>& entries,
                              const std::string& value);

// A text typed in a UTF-8 terminal, as the window's single-byte PC characters (Latin-1).
// Text that is not UTF-8, or names a character beyond Latin-1, is taken byte for byte.
std::string to_pc_characters(const std::string& text);

}  // namespace qrv47::cli
