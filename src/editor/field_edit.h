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
// says why.  A value that is not one line of UTF-8 text is refused before any event, so a
// CR in it is never pressed as Enter.  What else is refused before any event (a value that is
// no entry of the list, a field the window only shows, a control the window does not offer at
// the moment) says so too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_check.h"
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
    // Refused: the value is not one line of UTF-8 text (a control character, a byte that is
    // not UTF-8).  Nothing was typed or chosen; `messages` names the value, escaped.
    std::optional<TextFault> bad_text;

    bool applied() const { return kind == Kind::Applied || kind == Kind::AppliedWithWarnings; }
    // What went wrong (or what was warned about) as one sentence for a person, without the
    // field's name: "Please insert a number between 0000007 to 2097151".
    std::string explanation() const;
};

// Texts (prompts) come in UTF-8 and are stored as single-byte PC characters; Russian prompts
// take the key codes of the on-screen keyboard, separated by spaces.
EditOutcome edit_field(Editor& ed, const FieldDef& field, const std::string& value);

struct FieldEdit {
    const FieldDef* field;
    std::string value;
};
// The edits in an order the window takes them in: the band first (it loads its own frequency
// and baud rate), then what resets or opens other controls (the prompt language, the menu's
// "Set Alert Disable", the push-key lamp, the paging display mode), then the rest as given.
// Battery levels are ordered so no step between the old and the new levels is out of order.
std::vector<FieldEdit> in_safe_order(const Editor& ed, std::vector<FieldEdit> edits);

// The entry of a list a value names: its caption (exactly, then ignoring padding, spaces and
// letter case), then the number in its caption where only one entry has that number
// ("512" for " 512 bps", "4" for "4KB", "1.14" for "1.14V"), or its position from 0 written
// "#2".  Plain digits are never read as a position.
std::optional<int> find_entry(const std::vector<std::string_view>& entries,
                              const std::string& value);

// "146.5200MHz" (or "146.52 mhz", or "146.52": a number with a decimal point below 1000) as
// the frequency box's seven digits in units of 100 Hz, "1465200"; nullopt when the value is
// not written in MHz or is not a whole number of 100 Hz.  The window's frequency box and
// qrv47ctl read megahertz by this one rule.
std::optional<std::string> frequency_digits(const std::string& value);
// Text in the frequency box that may still become a frequency: a number, or a number and the
// beginning of its unit ("152.24 M").
bool frequency_being_typed(const std::string& text);

}  // namespace qrv47::editor
