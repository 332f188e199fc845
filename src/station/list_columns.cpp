/*
 * Matches each header of a customer's list to the setting or the label its column fills. read_map
 * first turns the explicit COLUMN=TARGET mapping into MapPairs, and target_of resolves every
 * target by asking the configuration-text parser about a one-line "name = x". match_list_columns
 * then walks the headers in order. A mapping pair for a column wins; otherwise the folded header,
 * after the alias table, is tried as a target. Headers that name nothing are ignored. A refusal
 * stops the match, as do two columns giving one target or a pair whose column the list lacks.
 */
#include "station/list_columns.h"

#include <cctype>

#include "common/text.h"
#include "editor/config_text.h"

namespace qrv47::station {

namespace {

// Lower case, without spaces: "Capcode 1" and "capcode1" are one name.
std::string folded(const std::string& name) {
    // Drops spaces and tabs and lowers each byte, so "Capcode 1" and "capcode1" both become
    // "capcode1". The cast to unsigned char keeps a byte of 0x80 or above in tolower's range.
    std::string out;
    for (const char c : name)
        if (c != ' ' && c != '\t')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The names customers' lists use for a field or the label.
struct Alias {
    const char* name;
    const char* target;
};
// Keys and targets are already folded, because they are compared with folded headers. They are
// consulted only for headers that no mapping pair names.
constexpr Alias kAliases[] = {
    {"capcode", "capcode1"}, {"ric", "capcode1"},     {"pager", "capcode1"},
    {"name", kLabelTarget},  {"label", kLabelTarget}, {"ward", kLabelTarget},
};

enum class Found { Field, Label, Unknown, Refused };

// What `name` (folded) targets; `why` a refusal's reason.
Found target_of(const std::string& name, const FieldDef*& field, std::string& why) {
    field = nullptr;
    // The label is answered before the parser, which would not know it as a field.
    if (name == kLabelTarget) return Found::Label;
    // A name holding '=', '#' or a line end would change the one line the parser is handed, so it
    // is treated as naming nothing.
    if (name.empty() || name.find_first_of("=#\r\n") != std::string::npos) return Found::Unknown;
    const editor::ParsedConfig parsed = editor::parse_config_text(name + " = x");
    if (parsed.problem) {
        // A problem that names an unknown name means the text is no field. The header is then
        // ignored rather than refused, and a mapping pair is refused with its own message.
        if (!parsed.problem->unknown_name.empty()) return Found::Unknown;
        why = parsed.problem->message;
        return Found::Refused;
    }
    // The parse succeeded but did not yield exactly one line bound to a field, so the target is
    // refused.
    if (parsed.lines.size() != 1 || !parsed.lines[0].field) {
        why = "not a setting a list can give";
        return Found::Refused;
    }
    field = parsed.lines[0].field;
    return Found::Field;
}

// Numbers from 1: k = 0 and "Bed" give "column 1 (Bed)".
std::string column_text(std::size_t k, const std::string& header) {
    return "column " + std::to_string(k + 1) + " (" + header + ")";
}

// `used` is set when some header matches `column`; after all headers are read, a pair still unused
// is refused.
struct MapPair {
    std::string column;  // folded
    std::string pair;    // as written
    const FieldDef* field = nullptr;
    bool used = false;
};

// Splits on commas. The `at <= size` test lets the piece after the last comma be read, and `at`
// ends at size + 1. An empty map yields one empty piece and no pairs, and a trailing comma's empty
// piece is skipped.
Status read_map(const std::string& map, std::vector<MapPair>& out) {
    std::size_t at = 0;
    while (at <= map.size()) {
        std::size_t end = map.find(',', at);
        if (end == std::string::npos) end = map.size();
        const std::string pair = trimmed(map.substr(at, end - at));
        at = end + 1;
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        // An empty target passes this test and is left to target_of, which returns Unknown for it.
        if (eq == std::string::npos || trimmed(pair.substr(0, eq)).empty())
            return Status::error("the mapping \"" + pair +
                                 "\" is not COLUMN=FIELD (for example Bed=label,RIC=capcode1)");
        MapPair p;
        p.column = folded(pair.substr(0, eq));
        p.pair = pair;
        std::string why;
        switch (target_of(folded(pair.substr(eq + 1)), p.field, why)) {
            case Found::Field:
            case Found::Label:
                break;
            case Found::Unknown:
                return Status::error("the mapping " + pair +
                                     " names no field (a field as "
                                     "qrv47ctl set names it, or label)");
            case Found::Refused:
                return Status::error("the mapping " + pair + ": " + why);
        }
        // Columns are compared folded, so "Bed=label,bed=capcode1" names one column twice and is
        // refused.
        for (const MapPair& q : out)
            if (q.column == p.column)
                return Status::error("the mapping names the column of " + pair + " twice");
        out.push_back(std::move(p));
    }
    return Status::ok();
}

}  // namespace

Status match_list_columns(const std::vector<std::string>& header, const std::string& map,
                          ListColumns& out) {
    // `out` is cleared first; on a refusal it keeps the columns matched before it.
    out = {};
    std::vector<MapPair> pairs;
    if (Status s = read_map(map, pairs); !s) return s;
    for (std::size_t k = 0; k < header.size(); ++k) {
        const std::string name = folded(header[k]);
        ListColumn column;
        column.index = k;
        column.header = header[k];
        bool matched = false;
        // read_map allows no two pairs with one column, so at most one pair matches a header.
        for (MapPair& p : pairs)
            if (p.column == name) {
                p.used = matched = true;
                column.field = p.field;
            }
        // Unmapped headers try their own folded name first. "capcode1" names the field directly,
        // and "RIC" reaches it through the alias.
        if (!matched) {
            std::string target = name;
            for (const Alias& a : kAliases)
                if (name == a.name) target = a.target;
            std::string why;
            switch (target_of(target, column.field, why)) {
                case Found::Field:
                case Found::Label:
                    break;
                case Found::Unknown:
                    out.ignored.push_back(header[k]);
                    continue;
                case Found::Refused:
                    return Status::error(column_text(k, header[k]) + ": " + why);
            }
        }
        // Compares field pointers, and the label is null, so two label columns collide too: "Name"
        // first and "Ward" third give "columns 1 (Name) and 3 (Ward) both give label".
        for (const ListColumn& u : out.used)
            if (u.field == column.field)
                return Status::error("columns " + std::to_string(u.index + 1) + " (" + u.header +
                                     ") and " + std::to_string(k + 1) + " (" + header[k] +
                                     ") both give " + column.target());
        out.used.push_back(std::move(column));
    }
    // Runs only after every header is matched, so a pair naming an absent column is reported even
    // when all columns matched.
    for (const MapPair& p : pairs)
        if (!p.used)
            return Status::error("the mapping " + p.pair +
                                 " names a column the list does not have");
    return Status::ok();
}

// With no used columns the text is just "columns used:".
std::string columns_used_text(const ListColumns& columns) {
    std::string out = "columns used:";
    for (std::size_t k = 0; k < columns.used.size(); ++k)
        out += (k ? ", " : " ") + columns.used[k].header + " -> " + columns.used[k].target();
    return out;
}

std::string columns_ignored_text(const ListColumns& columns) {
    if (columns.ignored.empty()) return {};
    std::string out = "columns ignored:";
    for (std::size_t k = 0; k < columns.ignored.size(); ++k)
        out += (k ? ", " : " ") + columns.ignored[k];
    return out;
}

}  // namespace qrv47::station
