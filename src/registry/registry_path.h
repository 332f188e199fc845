#pragma once
// Key paths of the registry component: "root\sub\key", the root by its long name
// ("HKEY_LOCAL_MACHINE") or its four-letter short name ("HKLM") in any letter case.

#include <string>

#include "registry/registry_store.h"

namespace qrv47 {

struct ParsedKeyPath {
    RegKey root = 0;  // 0 when the root is none of the seven
    std::string subkey;
};

// Splits a path at its first backslash; without one the whole path names a root.  Only the
// first component is taken as the root, so a subkey that happens to be called like a root
// ("HKCU\Software\HKEY_USERS") stays an ordinary subkey.
ParsedKeyPath ParseKeyPath(const std::string& path);

// The path with its root written by the long name, as REGEDIT4 headers show it.  A path
// whose root is not recognised is returned unchanged.
std::string expand_root_name(const std::string& path);

}  // namespace qrv47
