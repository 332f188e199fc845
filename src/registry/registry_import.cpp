// REGEDIT4 import of the registry component.

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/regular_file.h"
#include "registry/registry_access.h"
#include "registry/registry_names.h"

namespace qrv47 {

namespace {
// Far beyond any registry export; a bound so that a huge or endless file is refused instead of
// read into memory.
constexpr std::size_t kMaxRegFileSize = 64u << 20;

std::vector<std::string> split_lines(const std::string& text) {
    // Files written here end lines with CR LF; files edited on Linux may use LF alone.
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from <= text.size()) {
        std::size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        std::string line = text.substr(from, to - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        from = to + 1;
    }
    return lines;
}

std::string without_quotes(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c != '"') out += c;
    return out;
}

bool starts_with_ignoring_case(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// Reads hex digits up to the first other character; no digits give 0.  More than 32 bits of
// value is refused rather than cut.
bool parse_dword(const std::string& text, std::int32_t* out) {
    std::uint64_t value = 0;
    std::size_t i = text.find_first_not_of(' ');
    for (; i != std::string::npos && i < text.size(); ++i) {
        const char c = text[i];
        int d = -1;
        if (c >= '0' && c <= '9') d = c - '0';
        if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        if (d < 0) break;
        value = value * 16 + static_cast<std::uint64_t>(d);
        if (value > 0xFFFFFFFFu) return false;
    }
    *out = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return true;
}

struct ValueLine {
    std::string name;
    std::string data;
    bool quoted_data = false;
};

// Divides `"name"="data"` at the "=" that closes the quoted name, so names and texts that
// hold "=" or quotation marks come back whole; an unquoted name ends at the first "=".
bool parse_value_line(const std::string& line, ValueLine* out) {
    std::size_t equals = std::string::npos;
    if (line[0] == '"') {
        for (std::size_t q = line.find('"', 1); q != std::string::npos; q = line.find('"', q + 1)) {
            const std::size_t next = line.find_first_not_of(' ', q + 1);
            if (next != std::string::npos && line[next] == '=') {
                out->name = line.substr(1, q - 1);
                equals = next;
                break;
            }
        }
        if (equals == std::string::npos) return false;
    } else {
        equals = line.find('=');
        if (equals == std::string::npos) return false;
        out->name = trim_blanks(line.substr(0, equals));
    }
    std::string data = trim_blanks(line.substr(equals + 1));
    if (!data.empty() && data[0] == '"') {
        out->quoted_data = true;
        const bool closed = data.size() >= 2 && data.back() == '"';
        data = data.substr(1, closed ? data.size() - 2 : std::string::npos);
    }
    out->data = data;
    return true;
}
}  // namespace

std::int32_t clsRegistryAccess::ImportFromReg(const std::string& sRegFile) {
    create_key_if_doesnt_exists_ = true;
    // Only a regular file is read (a directory, /dev/zero or a FIFO is a failure, not a hang).
    const fileio::FileRead file =
        fileio::read_regular_file(sRegFile, kMaxRegFileSize, fileio::Bound::Refuse);
    if (file.outcome != fileio::FileRead::Ok) return 0;
    const std::string text(file.bytes.begin(), file.bytes.end());

    const std::vector<std::string> lines = split_lines(text);
    if (lines.empty() || upper_case(lines[0]) != "REGEDIT4") return 0;

    // A value that cannot be written does not stop the import: the rest of the file is still
    // applied, and the failure is reported at the end.
    bool all_applied = true;
    std::string section;
    bool in_section = false;  // lines before the first header, or under a deletion, are skipped
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string line = trim_blanks(lines[i]);
        // Judged before quotation marks go, so a value named "[x]" is not taken for a header.
        if (!line.empty() && line[0] == '[') {
            std::string name = without_quotes(line).substr(1);
            if (!name.empty() && name.back() == ']') name.pop_back();
            if (!name.empty() && name[0] == '-') {
                // Deleting a key that is not there is no failure of the import.
                (void)KillKey(name.substr(1));
                in_section = false;
            } else {
                section = name;
                in_section = true;
            }
            continue;
        }
        if (!in_section) continue;
        if (!apply_import_line(section, line)) all_applied = false;
    }
    return all_applied ? 1 : 0;
}

bool clsRegistryAccess::apply_import_line(const std::string& section, const std::string& line) {
    if (line.empty() || line[0] == ';') return true;
    ValueLine value;
    if (!parse_value_line(line, &value)) return true;  // no "=": not a value line

    if (!value.quoted_data) {
        if (value.data == "-") {
            (void)KillValue(section, value.name);
            return true;
        }
        if (starts_with_ignoring_case(value.data, "hex:")) {
            std::string hex = value.data.substr(4);
            for (char& c : hex)
                if (c == ',') c = ' ';
            return WriteBinary(section, value.name, hex) != 0;
        }
        if (starts_with_ignoring_case(value.data, "dword:")) {
            std::int32_t number = 0;
            if (!parse_dword(value.data.substr(6), &number)) return false;
            return WriteDWORD(section, value.name, number) != 0;
        }
    }
    if (WriteString(section, value.name, value.data) == 0) return false;
    // "@=" with nothing after it removes the key's default value.
    if (value.name == "@" && value.data.empty() && !value.quoted_data) (void)KillValue(section, "");
    return true;
}

}  // namespace qrv47
