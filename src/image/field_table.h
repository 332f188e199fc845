#pragma once
// The one table of every editable setting: which control shows it, where it lives in the
// image and how it is encoded.  The window's binding, the command-line tool and every dump
// read it; no other place repeats a field's address.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/pager_image.h"

namespace qrv47 {

enum class FieldKind {
    Chk,       // check box, checked when the field is 1
    ChkN,      // check box, checked when the field is 0
    Cbo,       // list, selected entry = field value
    CboBaud,   // list, selected entry = field value - 1, with the baud timing bytes
    Lng,       // logo font list, coded like the prompt language
    TypeCode,  // message-type list: a whole byte, 0 / 3-16 / 255
    Capcode,   // 21-bit capcode below the slot's enable bit, three bytes
    Digits,    // decimal digits one per byte (frequency, access code)
    Byte,      // a whole byte shown as a number
    Word24,    // a 24-bit big-endian word shown in hexadecimal (PLL)
    Band,      // the frequency band list: derived from the frequency, not stored by itself
    Tone,           // alert tone list, coded 1, 4, 5, 6, 32
    MenuItem,       // one "... Disable" box of the pager menu list (index = item)
    Lockout,        // sequential lock-out list
    OutOfService,   // out-of-service time list
    Battery,        // battery gauge level list, volts x 100
    Prompt,         // a 20-byte prompt record, shown as text
    PersonalMemory, // personal store memory list, 3-15 KB
    MailMemory,     // mail-drop memory list, 0.5-3.0 KB (index = drop)
    History,        // mail-drop history list (index = drop)
    PersonalAlert,  // personal alert length list
    MailAlert,      // mail-drop alert list (index = drop)
};

struct FieldDef {
    std::string_view name;     // stable machine name: "baud", "capcode1.enable"
    std::string_view control;  // control array or control name: "chkCtl", "cboDft"
    int index;                 // element of the control array, -1 for a single control
    int address;               // -1 for a derived field
    int bit;                   // lowest bit (bit fields)
    int width;                 // bits for bit fields; bytes for Capcode/Digits/Word24/Byte
    FieldKind kind;
    std::string_view caption;
    std::vector<std::string_view> entries;  // list entries, in list order

    bool is_tagged() const;  // bound by the window's generic binder loop
};

// In the window's control order; the binder walks the tagged ones in this order.
const std::vector<FieldDef>& field_table();
const FieldDef* find_field(std::string_view name);
const FieldDef* find_control(std::string_view control, int index);

// The tag string of a bit field: "&H375,4,2,cboBaud".
std::string to_tag(const FieldDef& field);

// A parsed control tag.  Four-field tags name a bit field and its kind; two-field tags name a
// prompt record and its font flag.  The layout suffix (",#left#top#...") is ignored.
struct FieldTag {
    int address = 0;
    int bit = 0;
    int width = 0;
    std::string kind;  // "chk", "chkN", "cbo", "cboBaud", "Lng"; empty for a prompt tag
    int font_flag = -1;  // prompt tags only
    bool is_prompt() const { return kind.empty(); }
};
std::optional<FieldTag> parse_tag(std::string_view tag);
std::string to_tag(const FieldTag& tag);

// The raw value of a bit-field kind, read through read_field.
int read_bit_field(const PagerImage& image, const FieldDef& field);

// The value decoded for people: an entry caption, "on"/"off", a number or a text.  Derived
// fields (the band) are decoded from the image the way a load would choose them.
std::string decode_field(const PagerImage& image, const FieldDef& field);

}  // namespace qrv47
