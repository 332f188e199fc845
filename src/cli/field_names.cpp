/*
 * Maps typed field names onto the field table and describes fields for listing. lookup_field
 * matches exactly, then ignoring case; nearest_name scores every candidate by edit distance to
 * offer a near miss, which no_such_field wraps into a message. field_descriptions filters names by
 * a shell pattern or a substring and pads each match into columns built from describe_field.
 */
#include "cli/field_names.h"

#include <fnmatch.h>

#include <algorithm>
#include <cctype>

namespace qrv47::cli {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Levenshtein distance kept in one row: row[j] holds the previous row's value until overwritten,
// and diagonal carries the previous row's value at j-1, so memory is b.size()+1 entries.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::string entries_text(const std::vector<std::string_view>& entries) {
    std::string s;
    for (std::size_t i = 0; i < entries.size(); ++i)
        s += (i ? " | \"" : "\"") + std::string(entries[i]) + "\"";
    return s;
}

}  // namespace

const FieldDef* lookup_field(std::string_view name) {
    // An exact match wins; otherwise the first field in table order whose lowered name equals the
    // lowered input.
    if (const FieldDef* exact = find_field(name)) return exact;
    const std::string wanted = lower(name);
    for (const FieldDef& f : field_table())
        if (lower(f.name) == wanted) return &f;
    return nullptr;
}

std::string nearest_name(std::string_view wanted, const std::vector<std::string>& names) {
    const std::string w = lower(wanted);
    std::string best;
    std::size_t best_distance = std::string::npos;
    for (const std::string& n : names) {
        const std::size_t d = edit_distance(w, lower(n));
        // Strictly less keeps the earliest name on a tie; with no names, best stays empty and its
        // npos distance fails the check below.
        if (d < best_distance) {
            best_distance = d;
            best = n;
        }
    }
    // A slip is a few keys; a name that far off is something else.
    const std::size_t allowed = std::max<std::size_t>(2, w.size() / 3);
    return best_distance <= allowed ? best : std::string();
}

std::string no_such_field(std::string_view wanted, const std::vector<std::string>& names) {
    std::string s = "no field named " + std::string(wanted);
    const std::string near = nearest_name(wanted, names);
    if (!near.empty()) s += "; did you mean " + near + "?";
    return s;
}

std::vector<std::string> field_names() {
    std::vector<std::string> names;
    for (const FieldDef& f : field_table()) names.emplace_back(f.name);
    return names;
}

FieldDescription describe_field(const FieldDef& f) {
    switch (f.kind) {
        case FieldKind::Chk:
        case FieldKind::ChkN:
        case FieldKind::MenuItem:
            return {"switch", "on | off"};
        case FieldKind::Capcode:
            return {"number", "7 to 2097151, shown as 7 digits (0000007)"};
        case FieldKind::Digits:
            // Within Digits only the txtPass control takes four plain digits; every other Digits
            // field is described as a frequency.
            if (f.control == "txtPass") return {"digits", "0000 to 9999, 4 digits"};
            return {"frequency",
                    "7 digits in units of 100 Hz (1465200 = 146.5200 MHz), or written in MHz "
                    "(146.5200MHz, or 146.52: a number with a point below 1000); within the band's "
                    "range and channel spacing"};
        case FieldKind::Byte:
            // Among Byte fields only Slider1 gets a range; any other Byte falls through to the
            // derived description shared with Word24.
            if (f.control == "Slider1") return {"slider", "1 to 8"};
            [[fallthrough]];
        case FieldKind::Word24:
            return {"derived", "worked out from band and frequency; cannot be set"};
        case FieldKind::Prompt:
            if (f.index == 0)
                return {"text",
                        "the power-up logo: up to 16 characters (large font) or 21 "
                        "(small), at most 18 after leading spaces"};
            return {"text",
                    "up to 16 characters (English large-font prompts) or 21, at most 18 after "
                    "leading spaces, of the PC character set; Russian prompts: 1 to 18 key codes "
                    "of the Russian keyboard (0, 32-93, 95-126) separated by spaces"};
        default:
            return {"list", entries_text(f.entries)};
    }
}

std::vector<std::string> field_descriptions(const std::string& pattern) {
    const std::string p = lower(pattern);
    // Any of *, ? or [ makes the pattern a glob matched by fnmatch against the whole lowered name;
    // otherwise it matches as a substring anywhere.
    const bool glob = p.find_first_of("*?[") != std::string::npos;
    std::vector<std::string> lines;
    for (const FieldDef& f : field_table()) {
        const std::string name = lower(f.name);
        const bool match = p.empty() || (glob ? ::fnmatch(p.c_str(), name.c_str(), 0) == 0
                                              : name.find(p) != std::string::npos);
        if (!match) continue;
        const FieldDescription d = describe_field(f);
        std::string line(f.name);
        // Pads to column 24 with at least one space, then to 34 after the kind: capcode1 (8
        // characters) becomes 24, number brings it to 30, padding to 34.
        line.resize(std::max<std::size_t>(line.size() + 1, 24), ' ');
        line += d.kind;
        line.resize(std::max<std::size_t>(line.size() + 1, 34), ' ');
        lines.push_back(line + d.values);
    }
    return lines;
}

}  // namespace qrv47::cli
