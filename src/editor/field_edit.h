#pragma once
// One NAME=VALUE edit, made the way an operator makes it in the window: the text typed into
// its box and the focus moved on, the entry chosen in its list, the box clicked when it does
// not already show the value, the slider moved, or the function-bit or mail-drop dialog
// opened for it.  Every field kind of the field table maps to its window event here and
// nowhere else; the command-line tool, the window's tests and any later front end share it.
//
// The outcome tells apart what the window does with an edit: it takes the value, takes it
// after a message it goes on from (a band whose remembered frequency does not fit, battery
// levels out of order, a mail-drop store cut down to what fits), or keeps the old value and
// says why.  What is refused before any event (a value that is no entry of the list, a field
// the window only shows, a control the window does not offer at the moment) says so too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "image/field_table.h"

namespace qrv47::editor {

struct EditOutcome {
    enum class Kind {
        Applied,              // the value is stored, nothing was said
        AppliedWithWarnings,  // the value is stored; `messages` are what the window said
        Refused,              // nothing stored; `messages` say why
        NotOffered,           // the control is not offered now; `set_first` says what opens it
        NoSuchEntry,          // the value names no entry of the list; `entries` are the list
    };
    Kind kind = Kind::Applied;
    std::vector<std::string> messages;
    // NotOffered: "menu.set-alert-disable=on", or empty when nothing else opens the control.
    std::string set_first;
    std::vector<std::string> entries;  // NoSuchEntry

    bool applied() const { return kind == Kind::Applied || kind == Kind::AppliedWithWarnings; }
    // What went wrong (or what was warned about) as one sentence for a person, without the
    // field's name: "Please insert a number between 0000007 to 2097151".
    std::string explanation() const;
};

EditOutcome edit_field(Editor& ed, const FieldDef& field, const std::string& value);

// The entry of a list named by its caption (exactly, or ignoring the list's padding and
// letter case) or by its index.
std::optional<int> find_entry(const std::vector<std::string_view>& entries,
                              const std::string& value);

// A text typed in a UTF-8 terminal, as the window's single-byte PC characters (Latin-1).
// Text that is not UTF-8, or names a character beyond Latin-1, is taken byte for byte.
std::string to_pc_characters(const std::string& text);

}  // namespace qrv47::editor
