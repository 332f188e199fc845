/*
 * Maps the seven root names to the store's root constants. find_root searches a fixed table by
 * long or short name, and ParseKeyPath and expand_root_name both look up only the text before the
 * first backslash.
 */
#include "registry/registry_path.h"

#include <array>

#include "registry/registry_names.h"

namespace qrv47 {

namespace {
struct RootName {
    const char* long_name;
    const char* short_name;
    RegKey key;
};

constexpr std::array<RootName, 7> kRoots{{
    {"HKEY_CLASSES_ROOT", "HKCR", kHkeyClassesRoot},
    {"HKEY_CURRENT_USER", "HKCU", kHkeyCurrentUser},
    {"HKEY_LOCAL_MACHINE", "HKLM", kHkeyLocalMachine},
    {"HKEY_USERS", "HKUS", kHkeyUsers},
    {"HKEY_PERFORMANCE_DATA", "HKPD", kHkeyPerformanceData},
    {"HKEY_CURRENT_CONFIG", "HKCC", kHkeyCurrentConfig},
    {"HKEY_DYN_DATA", "HKDD", kHkeyDynData},
}};

const RootName* find_root(const std::string& name) {
    for (const auto& root : kRoots)
        if (equal_ignoring_case(name, root.long_name) || equal_ignoring_case(name, root.short_name))
            return &root;
    return nullptr;
}
}  // namespace

ParsedKeyPath ParseKeyPath(const std::string& path) {
    ParsedKeyPath parsed;
    const auto slash = path.find('\\');
    // Without a backslash, slash is npos and substr takes the whole path as the root name.
    const RootName* root = find_root(path.substr(0, slash));
    // An unknown root leaves root 0 and an empty subkey, even when the path continues after a
    // backslash.
    if (root == nullptr) return parsed;
    parsed.root = root->key;
    if (slash != std::string::npos) parsed.subkey = path.substr(slash + 1);
    return parsed;
}

std::string expand_root_name(const std::string& path) {
    const auto slash = path.find('\\');
    const RootName* root = find_root(path.substr(0, slash));
    if (root == nullptr) return path;
    // The suffix keeps its backslash, so "hklm\Software" becomes "HKEY_LOCAL_MACHINE\Software".
    return std::string(root->long_name) + (slash == std::string::npos ? "" : path.substr(slash));
}

}  // namespace qrv47
