#pragma once
// clsRegistryAccess: the registry component.
//
// Every operation names its key by one text path ("HKLM\HARDWARE\DEVICEMAP\SERIALCOMM"),
// opens the key, does one job and closes the key again before it returns, so no caller ever
// holds a key handle.  The component never shows anything: failures come back as its
// results (0, -1, false or the caller's default).
//
// Binary data travels as hex text ("0A FF 00"); a byte string is a std::string whose chars
// are the bytes.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "registry/registry_store.h"

namespace qrv47 {

// One entry of EnumValues' value array: the text of a string, the hex text of binary data,
// the number of a 32-bit value, or nothing for any other type.
using RegistryEntry = std::variant<std::monostate, std::string, std::int32_t>;

// Where ExportToReg shows the key it is writing.
class RegExportDisplay {
public:
    virtual ~RegExportDisplay() = default;
    // Lets the user interface repaint before the next key is shown.
    virtual void pump_events() {}
    virtual void show(const std::string& key_path) = 0;
};

class clsRegistryAccess {
public:
    explicit clsRegistryAccess(RegistryStore& store) : store_(store) {}

    // When true (the initial state) the write operations create a missing key first.
    bool CreateKeyIfDoesntExists() const { return create_key_if_doesnt_exists_; }
    void CreateKeyIfDoesntExists(bool offon) { create_key_if_doesnt_exists_ = offon; }

    // Results named "nonzero/0" are 0 on failure and the (already closed) key handle used on
    // success; callers only compare them with 0.
    std::int32_t CreateKey(const std::string& sPath);
    // Nonzero when the key could be opened, whether or not it could be deleted (a key that
    // still has subkeys is kept).
    std::int32_t KillKey(const std::string& sPath);
    // True when the key can be opened with full access: a read-only key counts as missing.
    bool KeyExists(const std::string& sPath);
    // Direct subkey names into `key` (emptied first, even on failure); count or -1.
    std::int32_t EnumKeys(const std::string& sPath, std::vector<std::string>& key);
    bool HaveSubkey(const std::string& sPath);

    // "@" names the default value here, and only here.
    std::int32_t WriteString(const std::string& sPath, const std::string& sName,
                             const std::string& sValue);
    // The text, or sDefault when it cannot be read or is longer than 254 characters.
    std::string ReadString(const std::string& sPath, const std::string& sName,
                           const std::string& sDefault);
    std::int32_t WriteDWORD(const std::string& sPath, const std::string& sName,
                            std::int32_t lValue);
    std::int32_t ReadDWORD(const std::string& sPath, const std::string& sName,
                           std::int32_t lDefault);
    // sValue is hex text; text that is not hex is refused rather than stored as zeros.
    std::int32_t WriteBinary(const std::string& sPath, const std::string& sName,
                             const std::string& sValue);
    std::string ReadBinary(const std::string& sPath, const std::string& sName,
                           const std::string& sDefault);
    // Nonzero when the key could be opened, whether or not the value existed.
    std::int32_t KillValue(const std::string& sPath, const std::string& sName);
    bool ValueExists(const std::string& sPath, const std::string& sName);
    // The key's values of type OnlyType (-1: every type), names trimmed of blanks; count, or
    // -1 with both arrays left as they were when the key cannot be opened.
    std::int32_t EnumValues(const std::string& sPath, std::vector<std::string>& sName,
                            std::vector<RegistryEntry>& sValue, std::int32_t OnlyType);

    // Writes the key (and with IncludeSubkeys its whole subtree) as a new REGEDIT4 file;
    // never overwrites an existing file.  1 on success, 0 on failure.
    std::int32_t ExportToReg(const std::string& sPath, const std::string& sRegFile,
                             bool IncludeSubkeys, RegExportDisplay* Output = nullptr);
    // Applies a REGEDIT4 file; 1 on success, 0 on failure.  A value that cannot be written
    // makes the result 0 but does not stop the import: everything else in the file is still
    // applied.  Only a regular file of at most 64 MiB is read.  Leaves CreateKeyIfDoesntExists
    // on.
    std::int32_t ImportFromReg(const std::string& sRegFile);

    // Hex text to byte string and back; see registry_hex.h.
    static std::string StrToBin(const std::string& sBin);
    static std::string BinToStr(const std::string& sStr);
    static bool isBinValid(const std::string& sBin);

private:
    // Opens sPath; 0 when the root is unknown or the key cannot be opened with `access`.
    RegKey open(const std::string& sPath, RegAccess access);
    void close(RegKey key);
    bool ExportKeyTree(const std::string& sPath, const std::string& sRegFile, bool IncludeSubkeys,
                       RegExportDisplay* Output);
    bool apply_import_line(const std::string& section, const std::string& line);

    RegistryStore& store_;
    bool create_key_if_doesnt_exists_ = true;
};

}  // namespace qrv47
