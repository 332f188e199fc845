#pragma once
// The whole configuration as text a shop keeps under version control, and back: one setting a
// line, "name = value", by the names and values `qrv47ctl set` takes, grouped as the window's
// pages group them.  Exported text applied to a fresh table gives the same 1024 bytes: what no
// setting can say (a stored value no list shows, bytes no field covers) follows as "raw" lines
// of hex, applied last.  Both qrv47ctl and the window use this; it knows no terminal and no
// widget.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "editor/editor.h"
#include "image/field_table.h"

namespace qrv47::editor {

// A setting as the window shows it: a list's entry, on/off, digits, a Latin text in UTF-8
// (unquoted), a Russian prompt as its 18 key codes, the band as the band list shows it.
std::string shown_value(const Editor& ed, const FieldDef& field);

struct ConfigLine {
    int line = 0;                     // where it stands in the text, from 1
    const FieldDef* field = nullptr;  // null for a raw line
    std::string value;                // as edit_field takes it
    int address = -1;                 // raw line: the first byte's address
    std::vector<std::uint8_t> bytes;  // raw line
};

struct ConfigProblem {
    int line = 0;              // 0: the text as a whole
    std::string message;       // "capcode2: Please insert a number between 0000007 to 2097151"
    std::string unknown_name;  // a name no field has, for a front end to suggest the nearest
};

struct ParsedConfig {
    std::vector<ConfigLine> lines;
    std::optional<ConfigProblem> problem;  // the first bad line; `lines` is then incomplete
};
// Lines end in LF, CRLF or CR.  Blank lines and lines starting with '#' are skipped.  A name is
// refused when no field has it (with the nearest name), when it is a setting worked out from
// others, or when an earlier line set it already; a raw line when its bytes are not hex or leave
// the image or repeat a byte of an earlier raw line.
ParsedConfig parse_config_text(const std::string& text);

struct ConfigWarning {
    int line = 0;
    std::string field;
    std::vector<std::string> messages;  // what the window said while it took the value
};
struct ApplyResult {
    std::optional<ConfigProblem> problem;  // the first line refused
    std::vector<ConfigWarning> warnings;
    bool ok() const { return !problem.has_value(); }
};
// The edits as `set` makes them (in editor::in_safe_order, so a frequency may come before its
// band), then the raw bytes; the controls then show the image.  On a refusal the editor is
// left part-edited and nothing more is done: apply to an editor whose image may be thrown
// away, and save only when this succeeded.
ApplyResult apply_config(Editor& ed, const std::vector<ConfigLine>& lines);

// The same on an editor of its own started from `image` (as after a load), so nothing of the
// caller's editor moves: `image` becomes the result only when every line was taken.
ApplyResult apply_config_to_image(PagerImage& image, const std::vector<ConfigLine>& lines);

// How every exported text begins: what tells such a text from any other file.
inline constexpr const char* kConfigTextTitle = "# QRV47 pager configuration";

struct ExportResult {
    std::string text;
    std::string error;  // non-empty when the text would not give the image back (not written)
};
// The text for `image`.  It is checked before it is returned: applied to the default image it
// must give `image` again, byte for byte.
ExportResult export_config_text(const PagerImage& image);

// The text file `path` names (a regular file of at most 1 MB), or why not.
Status read_config_file(const std::string& path, std::string& text);
// Saves `text` as `path` safely: the old file stays whole until the new one is complete.
Status save_config_file(const std::string& path, const std::string& text);

// For the export's own check, which goes on past refusals: every refusal with its line
// (the first also in result.problem), warnings in `result`.
std::vector<ConfigProblem> run_config_edits(Editor& ed, const std::vector<ConfigLine>& lines,
                                            bool stop_at_refusal, ApplyResult& result);

// A text value in double quotes, `"` and `\` escaped, control characters as \xHH.
std::string quoted_value(const std::string& utf8);

}  // namespace qrv47::editor
