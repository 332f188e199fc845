// REGEDIT4 export of the registry component.

#include <cstdio>
#include <string>
#include <vector>

#include "registry/registry_access.h"
#include "registry/registry_path.h"

namespace qrv47 {

namespace {
constexpr const char* kLineEnd = "\r\n";

// Appends `text` to the file; false when it cannot be opened, written or closed.
bool append_to_file(const std::string& file, const std::string& text) {
    std::FILE* f = std::fopen(file.c_str(), "ab");
    if (f == nullptr) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return (std::fclose(f) == 0) && written;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string eight_hex_digits(std::int32_t number) {
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08X", static_cast<unsigned>(number));
    return buffer;
}
}  // namespace

std::int32_t clsRegistryAccess::ExportToReg(const std::string& sPath, const std::string& sRegFile,
                                            bool IncludeSubkeys, RegExportDisplay* Output) {
    // "x": the file is created here or not at all, so an existing file is never touched.
    std::FILE* f = std::fopen(sRegFile.c_str(), "wbx");
    if (f == nullptr) return 0;
    const std::string head = std::string("REGEDIT4") + kLineEnd + kLineEnd;
    const bool written = std::fwrite(head.data(), 1, head.size(), f) == head.size();
    if (std::fclose(f) != 0 || !written) return 0;
    return ExportKeyTree(sPath, sRegFile, IncludeSubkeys, Output) ? 1 : 0;
}

bool clsRegistryAccess::ExportKeyTree(const std::string& sPath, const std::string& sRegFile,
                                      bool IncludeSubkeys, RegExportDisplay* Output) {
    const std::string path = expand_root_name(sPath);
    if (Output != nullptr) {
        Output->pump_events();
        Output->show(path);
    }

    std::string block = "[" + path + "]" + kLineEnd;
    std::vector<std::string> names;
    std::vector<RegistryEntry> entries;

    // Strings, the default first.  Only a default of string type is written as "@=": the
    // bytes of a binary or number default would land in the file as raw text (line breaks
    // included); those defaults are written with their own type below, named "".
    if (EnumValues(path, names, entries, static_cast<std::int32_t>(kRegString)) > 0) {
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i].empty()) {
                block += "@=" + quoted(std::get<std::string>(entries[i])) + kLineEnd;
                break;
            }
        for (std::size_t i = 0; i < names.size(); ++i)
            if (!names[i].empty())
                block +=
                    quoted(names[i]) + "=" + quoted(std::get<std::string>(entries[i])) + kLineEnd;
    }
    if (EnumValues(path, names, entries, static_cast<std::int32_t>(kRegBinary)) > 0) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string hex = std::get<std::string>(entries[i]);
            for (char& c : hex)
                if (c == ' ') c = ',';
            block += quoted(names[i]) + "=hex:" + hex + kLineEnd;
        }
    }
    if (EnumValues(path, names, entries, static_cast<std::int32_t>(kRegDword)) > 0) {
        for (std::size_t i = 0; i < names.size(); ++i)
            block += quoted(names[i]) +
                     "=dword:" + eight_hex_digits(std::get<std::int32_t>(entries[i])) + kLineEnd;
    }
    block += kLineEnd;
    if (!append_to_file(sRegFile, block)) return false;

    if (IncludeSubkeys) {
        std::vector<std::string> subkeys;
        EnumKeys(path, subkeys);
        for (const auto& subkey : subkeys)
            if (!ExportKeyTree(path + "\\" + subkey, sRegFile, IncludeSubkeys, Output))
                return false;
    }
    return true;
}

}  // namespace qrv47
