// Reading a configuration text and making its edits: the half of config_text that takes text in.
#include <algorithm>
#include <cctype>

#include "editor/config_text.h"
#include "editor/field_edit.h"
#include "fileio/regular_file.h"
#include "fileio/safe_save.h"

namespace qrv47::editor {

namespace {

// Only spaces and tabs are stripped; other whitespace such as a stray CR stays part of the text.
std::string trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return std::string(s);
}

// Case-insensitive, byte by byte, through tolower; the lengths must match first.
bool same_name(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A linear search through field_table in which the first name that matches, ignoring case, wins.
const FieldDef* field_named(std::string_view name) {
    for (const FieldDef& f : field_table())
        if (same_name(f.name, name)) return &f;
    return nullptr;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 0x prefix is removed only when something follows it, so "0x" alone fails on 'x'. max_digits
// counts the digits after the prefix; for example, "0x3F" with a limit of 4 gives 63, while
// "12345" is refused.
std::optional<int> hex_number(std::string_view s, std::size_t max_digits) {
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    if (s.empty() || s.size() > max_digits) return std::nullopt;
    int v = 0;
    for (char c : s) {
        const int d = hex_digit(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + d;
    }
    return v;
}

// Callers pass at most four hex digits, so the code point is never above 0xFFFF and three bytes
// are enough. For example, 0xE9 becomes C3 A9.
void append_utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// An empty error means the text was unquoted in full.
struct Unquoted {
    std::string text;
    std::string error;
};

// `s` starts with '"': the text up to the closing quote, escapes undone; nothing but spaces may
// follow it.
Unquoted unquote(std::string_view s) {
    Unquoted u;
    // Starts at 1 to skip the opening quote.
    std::size_t i = 1;
    for (;;) {
        if (i >= s.size()) return {{}, "the text has no closing quote"};
        const char c = s[i++];
        if (c == '"') break;
        if (c != '\\') {
            u.text += c;
            continue;
        }
        if (i >= s.size()) return {{}, "the text has no closing quote"};
        const char e = s[i++];
        switch (e) {
            case '"':
                u.text += '"';
                break;
            case '\\':
                u.text += '\\';
                break;
            case 't':
                u.text += '\t';
                break;
            case 'n':
                u.text += '\n';
                break;
            case 'r':
                u.text += '\r';
                break;
            case 'x':
            case 'u': {
                // The escape is a code point, not a raw byte: \xFF is appended as the two UTF-8
                // bytes C3 BF. If fewer than the needed digits remain, the escape is refused.
                const std::size_t digits = e == 'x' ? 2 : 4;
                const auto cp =
                    i + digits <= s.size() ? hex_number(s.substr(i, digits), digits) : std::nullopt;
                if (!cp)
                    return {
                        {},
                        std::string("\\") + e + " takes " + std::to_string(digits) + " hex digits"};
                append_utf8(u.text, static_cast<unsigned>(*cp));
                i += digits;
                break;
            }
            default:
                return {{},
                        std::string("unknown escape \\") + e +
                            " (use \\\" \\\\ \\t \\n \\r \\xHH or \\uHHHH)"};
        }
    }
    // trimmed drops tabs as well, so spaces or tabs may follow the closing quote.
    if (!trimmed(s.substr(i)).empty()) return {{}, "only spaces may follow the closing quote"};
    return u;
}

// name is "raw." followed by a hex address; value is a list of two-digit hex bytes separated by
// spaces. The address and every byte go into line; the return value is a problem, or nullopt on
// success.
std::optional<ConfigProblem> parse_raw(int number, const std::string& name,
                                       const std::string& value, ConfigLine& line) {
    const auto address = hex_number(std::string_view(name).substr(4), 4);
    if (!address || *address > kImageUpperBound)
        return ConfigProblem{number,
                             name + ": not an address of the image (raw.0x000 to raw.0x" + "3FF)"};
    line.address = *address;
    std::size_t i = 0;
    while (i < value.size()) {
        if (value[i] == ' ') {
            ++i;
            continue;
        }
        // find gives npos for the last byte, and min turns that into the end of the value.
        const std::size_t end = std::min(value.find(' ', i), value.size());
        const auto byte = hex_number(std::string_view(value).substr(i, end - i), 2);
        // The length check refuses one-digit bytes such as "F" that hex_number would accept.
        if (!byte || end - i != 2)
            return ConfigProblem{number, name + ": \"" + value.substr(i, end - i) +
                                             "\" is not a byte in two hex digits"};
        line.bytes.push_back(static_cast<std::uint8_t>(*byte));
        i = end;
    }
    if (line.bytes.empty()) return ConfigProblem{number, name + ": no bytes"};
    // Checks that the whole run fits. For example, an address of kImageSize - 1 with two bytes
    // reaches one byte too far and is refused.
    if (*address + static_cast<int>(line.bytes.size()) > static_cast<int>(kImageSize))
        return ConfigProblem{number, name + ": the bytes run past the image's last byte 0x3FF"};
    return std::nullopt;
}

}  // namespace

// Stops at the first problem and returns the lines parsed so far with problem set. Line numbers
// count every line, blanks and comments included, starting at 1.
ParsedConfig parse_config_text(const std::string& text) {
    ParsedConfig parsed;
    // Zero means the field has not been set yet, which works because line numbers start at 1.
    std::vector<int> set_on(field_table().size(), 0);  // the line a field was set on
    // Records, per image byte, the line that gave it, so two raw lines that overlap are refused.
    std::vector<int> raw_on(kImageSize, 0);
    int number = 0;
    // A byte-order mark some editors put first is no part of the first line.
    std::size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (start < text.size()) {
        // A line ends in LF, CRLF or CR alone (an old Mac editor's): each is one line end, so
        // no line is taken into the one before it.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = trimmed(std::string_view(text).substr(start, end - start));
        // Skips two characters for CRLF and one otherwise. At the end of the text, compare finds
        // nothing to match, and start moves past size, which ends the loop. For example, in
        // "a\r\nb" the first line ends at 1 and the next starts at 3.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        ++number;
        // A line is a comment only when '#' is its first character after trimming.
        if (line.empty() || line[0] == '#') continue;
        const auto fail = [&](std::string message) {
            parsed.problem = ConfigProblem{number, std::move(message)};
            return parsed;
        };
        // The split is at the first '=', so a value may itself contain '='.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) return fail("not NAME = VALUE");
        const std::string name = trimmed(std::string_view(line).substr(0, eq));
        std::string value = trimmed(std::string_view(line).substr(eq + 1));
        ConfigLine entry;
        entry.line = number;
        // The "raw." prefix is matched ignoring case and needs at least one character after it.
        if (name.size() > 4 && same_name(name.substr(0, 4), "raw.")) {
            if (auto problem = parse_raw(number, name, value, entry)) {
                parsed.problem = problem;
                return parsed;
            }
            for (std::size_t k = 0; k < entry.bytes.size(); ++k) {
                int& first = raw_on[static_cast<std::size_t>(entry.address) + k];
                if (first)
                    return fail(name + ": a byte given already on line " + std::to_string(first));
                first = number;
            }
            parsed.lines.push_back(std::move(entry));
            continue;
        }
        const FieldDef* f = field_named(name);
        if (!f) {
            // fail has already stored the problem in parsed, so unknown_name can be added to it
            // before returning.
            fail("no field named " + name);
            parsed.problem->unknown_name = name;
            return parsed;
        }
        const FieldDef& field = *f;
        // The same rule the export uses for derived fields: a 24-bit word, or any byte field other
        // than the slider, is refused as an edit.
        if (field.kind == FieldKind::Word24 ||
            (field.kind == FieldKind::Byte && field.control != "Slider1"))
            return fail(std::string(field.name) +
                        ": the window works this out from the band and the frequency; set those");
        // The field's index is its offset within field_table's storage.
        int& first = set_on[static_cast<std::size_t>(&field - field_table().data())];
        if (first)
            return fail(std::string(field.name) + ": set already on line " + std::to_string(first));
        first = number;
        // Only a value starting with a quote is unquoted; any other value is taken as it stands
        // after trimming.
        if (!value.empty() && value[0] == '"') {
            Unquoted u = unquote(value);
            if (!u.error.empty()) return fail(std::string(field.name) + ": " + u.error);
            // A text box's value goes to edit_field quoted, so that quotes of its own survive.
            value = field.kind == FieldKind::Prompt ? "\"" + u.text + "\"" : u.text;
        }
        entry.field = &field;
        entry.value = std::move(value);
        parsed.lines.push_back(std::move(entry));
    }
    return parsed;
}

namespace {

// The edits of `lines` in the window's safe order, each with its line.
std::vector<const ConfigLine*> edits_in_order(const Editor& ed,
                                              const std::vector<ConfigLine>& lines) {
    std::vector<FieldEdit> edits;
    // Raw lines have no field and take no part in the ordering.
    for (const ConfigLine& l : lines)
        if (l.field) edits.push_back({l.field, l.value});
    std::vector<const ConfigLine*> ordered;
    std::vector<bool> used(lines.size(), false);
    // in_safe_order keeps the order of equal edits, so the first unused line with the same
    // field and value is the one each edit came from.
    for (const FieldEdit& e : in_safe_order(ed, std::move(edits))) {
        // Any edit with no unused line left to match it is dropped from the result.
        for (std::size_t k = 0; k < lines.size(); ++k) {
            if (used[k] || lines[k].field != e.field || lines[k].value != e.value) continue;
            used[k] = true;
            ordered.push_back(&lines[k]);
            break;
        }
    }
    return ordered;
}

}  // namespace

// Shared with the export, which goes on past refusals to find every line it must leave out:
// the refusals, each with its line.
std::vector<ConfigProblem> run_config_edits(Editor& ed, const std::vector<ConfigLine>& lines,
                                            bool stop_at_refusal, ApplyResult& result) {
    // result.problem keeps only the first refusal; refused collects all of them when
    // stop_at_refusal is false.
    std::vector<ConfigProblem> refused;
    for (const ConfigLine* l : edits_in_order(ed, lines)) {
        const EditOutcome outcome = edit_field(ed, *l->field, l->value);
        if (!outcome.applied()) {
            refused.push_back(
                {l->line, std::string(l->field->name) + ": " + outcome.explanation()});
            if (!result.problem) result.problem = refused.back();
            if (stop_at_refusal) return refused;
            continue;
        }
        // Warnings are recorded only for edits that were applied.
        if (!outcome.messages.empty())
            result.warnings.push_back({l->line, std::string(l->field->name), outcome.messages});
    }
    return refused;
}

namespace {
// The bounds were checked by parse_raw, so each copy stays inside the image.
void write_raw_bytes(Editor& ed, const std::vector<ConfigLine>& lines) {
    for (const ConfigLine& l : lines)
        if (!l.field)
            std::copy(l.bytes.begin(), l.bytes.end(),
                      ed.image.begin() + static_cast<std::ptrdiff_t>(l.address));
}

void apply_raw_bytes(Editor& ed, const std::vector<ConfigLine>& lines) {
    if (std::all_of(lines.begin(), lines.end(), [](const ConfigLine& l) { return l.field; }))
        return;
    write_raw_bytes(ed, lines);
    // The controls show the image as after a load.  A load may change bytes of a table this
    // program did not make (its change handlers run); the raw lines are what the text says,
    // so they are written again.
    ed.apply_loaded_band();
    ed.init_ctl();
    write_raw_bytes(ed, lines);
}

}  // namespace

// On a refusal the edits made before it stay in the image, and the raw bytes are not written.
ApplyResult apply_config(Editor& ed, const std::vector<ConfigLine>& lines) {
    ApplyResult result;
    if (!run_config_edits(ed, lines, true, result).empty()) return result;
    apply_raw_bytes(ed, lines);
    return result;
}

Status read_config_file(const std::string& path, std::string& text) {
    // A configuration is a few kilobytes; a megabyte is certainly something else.
    const fileio::FileRead r = fileio::read_regular_file(path, 1u << 20, fileio::Bound::Refuse);
    if (r.outcome != fileio::FileRead::Ok)
        return Status::error("cannot read " + path + ": " + r.error);
    text.assign(r.bytes.begin(), r.bytes.end());
    return Status::ok();
}

Status save_config_file(const std::string& path, const std::string& text) {
    fileio::SaveOptions options;
    // The text is saved with Tail::Drop, and a failed save's message is prefixed with the path.
    options.tail = fileio::Tail::Drop;
    if (Status s = fileio::save_file(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                                     text.size(), options);
        !s)
        return Status::error("cannot write " + path + ": " + s.message());
    return Status::ok();
}

}  // namespace qrv47::editor
