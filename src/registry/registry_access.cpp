/*
 * Implements clsRegistryAccess on a RegistryStore: each public operation parses its text path,
 * opens the key through open() with the access it needs, makes one or two store calls and closes
 * the key before returning. Writers first test the key with KeyExists() and, when
 * create_key_if_doesnt_exists_ is set, create it with CreateKey(), then open it again for writing.
 * Values cross the store as byte vectors: text with a trailing zero, numbers as four little-endian
 * bytes, and binary data converted from and to hex text by the helpers at the end.
 */
#include "registry/registry_access.h"

#include "registry/registry_hex.h"
#include "registry/registry_names.h"
#include "registry/registry_path.h"

namespace qrv47 {

namespace {
// Buffer sizes the component offers the store: a string read holds 254 characters and its
// terminating zero; enumeration offers 255 characters of name and 255 bytes of data.
constexpr std::size_t kTextBuffer = 255;
constexpr std::size_t kNameBuffer = 255;
constexpr std::size_t kDataBuffer = 255;

// Text ends at the first zero byte: the bytes a, b, 0, c give "ab"; data without a zero is taken
// whole.
std::string text_of(const std::vector<std::uint8_t>& data) {
    std::string text(data.begin(), data.end());
    const auto zero = text.find('\0');
    return zero == std::string::npos ? text : text.substr(0, zero);
}

// A number value is read into four bytes, little-endian; a shorter value fills the low
// bytes, a longer one does not fit.
bool dword_of(const std::vector<std::uint8_t>& data, std::int32_t* out) {
    // The bytes 01 02 give 0x0201, which is 513, and no bytes give 0; more than four bytes fail
    // and the caller keeps its fallback.
    if (data.size() > 4) return false;
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < data.size(); ++i) v |= std::uint32_t{data[i]} << (8 * i);
    *out = static_cast<std::int32_t>(v);
    return true;
}
}  // namespace

RegKey clsRegistryAccess::open(const std::string& sPath, RegAccess access) {
    const ParsedKeyPath path = ParseKeyPath(sPath);
    // A root of 0 means the path's first part was not recognised; no store call is made.
    if (path.root == 0) return 0;
    RegKey key = 0;
    if (store_.open_key(path.root, path.subkey, access, &key) != RegStatus::Ok) return 0;
    return key;
}

void clsRegistryAccess::close(RegKey key) {
    // Closing 0 does nothing, so callers may close whatever open() returned without testing it.
    if (key != 0) (void)store_.close_key(key);
}

std::int32_t clsRegistryAccess::CreateKey(const std::string& sPath) {
    const ParsedKeyPath path = ParseKeyPath(sPath);
    if (path.root == 0) return 0;
    RegKey key = 0;
    if (store_.create_key(path.root, path.subkey, &key) != RegStatus::Ok) return 0;
    // The handle is already closed when it is returned; it serves only as a nonzero mark of
    // success.
    close(key);
    return key;
}

std::int32_t clsRegistryAccess::KillKey(const std::string& sPath) {
    const RegKey key = open(sPath, RegAccess::Full);
    if (key == 0) return 0;
    // The store keeps a key that still has subkeys; the result reports the open only.
    (void)store_.delete_key(key);
    close(key);
    return key;
}

bool clsRegistryAccess::KeyExists(const std::string& sPath) {
    // Full access is asked for, so a key this process may only read reports false, and a write
    // operation would then try to create it.
    const RegKey key = open(sPath, RegAccess::Full);
    close(key);
    return key != 0;
}

std::int32_t clsRegistryAccess::EnumKeys(const std::string& sPath, std::vector<std::string>& key) {
    // The array is emptied before the open, so a path that cannot be opened still leaves it empty
    // and returns -1.
    key.clear();
    const RegKey handle = open(sPath, RegAccess::Plain);
    if (handle == 0) return -1;
    for (std::uint32_t index = 0;; ++index) {
        std::string name;
        std::size_t length = 0;
        RegStatus s = store_.enum_key(handle, index, kNameBuffer, &name, &length);
        // A name too long for the buffer is fetched again whole rather than cut.
        if (s == RegStatus::MoreData)
            s = store_.enum_key(handle, index, length + 1, &name, &length);
        // Any status but Ok ends the walk, an error as well as NoMoreItems, so an error part-way
        // returns the names found so far as the count.
        if (s != RegStatus::Ok) break;
        key.push_back(name.substr(0, length));
    }
    close(handle);
    return static_cast<std::int32_t>(key.size());
}

bool clsRegistryAccess::HaveSubkey(const std::string& sPath) {
    const RegKey handle = open(sPath, RegAccess::Plain);
    if (handle == 0) return false;
    std::string name;
    std::size_t length = 0;
    const RegStatus s = store_.enum_key(handle, 0, kNameBuffer, &name, &length);
    close(handle);
    // Only NoMoreItems at index 0 means no subkey: Ok, MoreData for a long first name, or any
    // other failure all count as having one.
    return s != RegStatus::NoMoreItems;
}

std::int32_t clsRegistryAccess::WriteString(const std::string& sPath, const std::string& sName,
                                            const std::string& sValue) {
    if (!KeyExists(sPath)) {
        if (!create_key_if_doesnt_exists_) return 0;
        // A failed creation shows when the key is opened for writing below.
        (void)CreateKey(sPath);
    }
    // "@" maps to the empty name of the default value only in this call; the other calls pass the
    // name unchanged.
    const std::string name = sName == "@" ? std::string() : sName;
    const RegKey key = open(sPath, RegAccess::Write);
    if (key == 0) return 0;
    std::vector<std::uint8_t> data(sValue.begin(), sValue.end());
    // The stored string carries its terminating zero, which text_of() cuts off when it is read.
    data.push_back(0);
    const RegStatus s = store_.set_value(key, name, kRegString, data);
    close(key);
    return s == RegStatus::Ok ? key : 0;
}

std::string clsRegistryAccess::ReadString(const std::string& sPath, const std::string& sName,
                                          const std::string& sDefault) {
    const RegKey key = open(sPath, RegAccess::Read);
    if (key == 0) return sDefault;
    std::vector<std::uint8_t> data;
    // The 255-byte buffer holds at most 254 characters and the zero; a longer value does not come
    // back Ok, so the default is returned.
    const RegStatus s = store_.query_value(key, sName, kTextBuffer, nullptr, &data, nullptr);
    close(key);
    return s == RegStatus::Ok ? text_of(data) : sDefault;
}

std::int32_t clsRegistryAccess::WriteDWORD(const std::string& sPath, const std::string& sName,
                                           std::int32_t lValue) {
    if (!KeyExists(sPath)) {
        if (!create_key_if_doesnt_exists_) return 0;
        (void)CreateKey(sPath);
    }
    const RegKey key = open(sPath, RegAccess::Write);
    if (key == 0) return 0;
    // Stored little-endian: -1 becomes FF FF FF FF and 0x01020304 becomes 04 03 02 01.
    const auto v = static_cast<std::uint32_t>(lValue);
    const std::vector<std::uint8_t> data{
        static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
        static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    const RegStatus s = store_.set_value(key, sName, kRegDword, data);
    close(key);
    return s == RegStatus::Ok ? key : 0;
}

std::int32_t clsRegistryAccess::ReadDWORD(const std::string& sPath, const std::string& sName,
                                          std::int32_t lDefault) {
    const RegKey key = open(sPath, RegAccess::Read);
    if (key == 0) return lDefault;
    std::vector<std::uint8_t> data;
    // Four bytes are offered; a read that is not Ok or data that dword_of() refuses yields
    // lDefault.
    const RegStatus s = store_.query_value(key, sName, 4, nullptr, &data, nullptr);
    close(key);
    std::int32_t value = lDefault;
    if (s != RegStatus::Ok || !dword_of(data, &value)) return lDefault;
    return value;
}

std::int32_t clsRegistryAccess::WriteBinary(const std::string& sPath, const std::string& sName,
                                            const std::string& sValue) {
    // Text that is not hex would otherwise be stored as zero bytes and reported as written.
    if (!trim_blanks(sValue).empty() && !isBinValid(sValue)) return 0;
    if (!KeyExists(sPath)) {
        if (!create_key_if_doesnt_exists_) return 0;
        (void)CreateKey(sPath);
    }
    const RegKey key = open(sPath, RegAccess::Write);
    if (key == 0) return 0;
    const std::string bytes = StrToBin(sValue);
    const RegStatus s = store_.set_value(key, sName, kRegBinary,
                                         std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    close(key);
    return s == RegStatus::Ok ? key : 0;
}

std::string clsRegistryAccess::ReadBinary(const std::string& sPath, const std::string& sName,
                                          const std::string& sDefault) {
    const RegKey key = open(sPath, RegAccess::Read);
    if (key == 0) return sDefault;
    std::vector<std::uint8_t> data;
    std::size_t size = 0;
    // A one-byte read learns the value's size; Ok or MoreData then leads to a second read with
    // exactly that size, so binary data of any length comes back.
    RegStatus s = store_.query_value(key, sName, 1, nullptr, &data, &size);
    if (s == RegStatus::Ok || s == RegStatus::MoreData)
        s = store_.query_value(key, sName, size, nullptr, &data, &size);
    close(key);
    if (s != RegStatus::Ok) return sDefault;
    // The bytes are handed back as hex text with surrounding blanks trimmed.
    return trim_blanks(BinToStr(std::string(data.begin(), data.end())));
}

std::int32_t clsRegistryAccess::KillValue(const std::string& sPath, const std::string& sName) {
    // A missing value is not an error here: only the open decides the result.
    const RegKey key = open(sPath, RegAccess::Write);
    if (key == 0) return 0;
    (void)store_.delete_value(key, sName);
    close(key);
    return key;
}

bool clsRegistryAccess::ValueExists(const std::string& sPath, const std::string& sName) {
    const RegKey key = open(sPath, RegAccess::Read);
    if (key == 0) return false;
    // No buffer and no outputs: the call only asks whether the value is there, and only an Ok
    // status counts.
    const RegStatus s = store_.query_value(key, sName, 0, nullptr, nullptr, nullptr);
    close(key);
    return s == RegStatus::Ok;
}

std::int32_t clsRegistryAccess::EnumValues(const std::string& sPath,
                                           std::vector<std::string>& sName,
                                           std::vector<RegistryEntry>& sValue,
                                           std::int32_t OnlyType) {
    const RegKey key = open(sPath, RegAccess::Plain);
    // Unlike EnumKeys, the arrays are cleared only after a successful open, so a failed open
    // leaves them untouched.
    if (key == 0) return -1;
    sName.clear();
    sValue.clear();
    for (std::uint32_t index = 0;; ++index) {
        RegEnumeratedValue value;
        RegStatus s = store_.enum_value(key, index, kNameBuffer, kDataBuffer, &value);
        // An entry too large for the buffers is fetched again whole rather than cut or lost.
        if (s == RegStatus::MoreData)
            s = store_.enum_value(key, index, value.name_length + 1, value.data_size, &value);
        // The retry asks for the reported name length plus its zero and the reported data size;
        // any status but Ok, NoMoreItems included, ends the walk.
        if (s != RegStatus::Ok) break;
        // The filter is applied after fetching, so skipped entries still advance the index; -1
        // keeps every type.
        if (OnlyType != -1 && static_cast<std::uint32_t>(OnlyType) != value.type) continue;

        sName.push_back(trim_blanks(value.name));
        // The entry comes from the enumerated data itself: reading it again by its trimmed
        // name through the 255-byte string buffer would lose long texts and blank-edged names.
        switch (value.type) {
            case kRegString:
                sValue.emplace_back(text_of(value.data));
                break;
            case kRegBinary:
                sValue.emplace_back(
                    value.data.empty()
                        ? std::string()
                        : trim_blanks(BinToStr(std::string(value.data.begin(), value.data.end()))));
                break;
            case kRegDword: {
                std::int32_t number = 0;
                // A number value longer than four bytes is reported as 0.
                if (!dword_of(value.data, &number)) number = 0;
                sValue.emplace_back(number);
                break;
            }
            default:
                // Any other type keeps its place with an empty entry, so the name and value arrays
                // stay the same length and aligned.
                sValue.emplace_back(std::monostate{});
                break;
        }
    }
    close(key);
    return static_cast<std::int32_t>(sName.size());
}

std::string clsRegistryAccess::StrToBin(const std::string& sBin) {
    return hex_text_to_bytes(sBin);
}

std::string clsRegistryAccess::BinToStr(const std::string& sStr) {
    return bytes_to_hex_text(sStr);
}

bool clsRegistryAccess::isBinValid(const std::string& sBin) {
    return is_hex_text(sBin);
}

}  // namespace qrv47
