#pragma once
// The key store behind the registry access component.
//
// Linux has no system registry, so the component works on this store instead: a hierarchy
// of keys under seven fixed roots, each key holding typed values, with key and value names
// compared without regard to letter case.  It lives in memory for the life of the program.
//
// The interface keeps the shape the component was written against: keys are opened into
// numbered handles with an access level and must be closed again; enumeration and queries
// take buffer capacities and refuse, with MoreData and the size needed, what does not fit.
// That is what gives ReadString its 254-character limit and lets EnumValues walk values one
// index at a time until NoMoreItems.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qrv47 {

// A key handle; 0 is the null key, which every operation refuses.
using RegKey = std::int32_t;

// The seven predefined roots.  Their handles never need closing.
inline constexpr RegKey kHkeyClassesRoot = static_cast<RegKey>(0x80000000u);
inline constexpr RegKey kHkeyCurrentUser = static_cast<RegKey>(0x80000001u);
inline constexpr RegKey kHkeyLocalMachine = static_cast<RegKey>(0x80000002u);
inline constexpr RegKey kHkeyUsers = static_cast<RegKey>(0x80000003u);
inline constexpr RegKey kHkeyPerformanceData = static_cast<RegKey>(0x80000004u);
inline constexpr RegKey kHkeyCurrentConfig = static_cast<RegKey>(0x80000005u);
inline constexpr RegKey kHkeyDynData = static_cast<RegKey>(0x80000006u);

// Value type codes.  Any other number may be stored too; the component only enumerates such
// values by name.
inline constexpr std::uint32_t kRegString = 1;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;

enum class RegStatus {
    Ok,
    NotFound,       // no such key or value
    AccessDenied,   // the key does not allow what was asked, or cannot be deleted
    InvalidHandle,  // null, unknown or already closed handle
    BadPath,        // a subkey path with an empty component
    MoreData,       // the caller's buffer is too small; the size needed is reported
    NoMoreItems,    // enumeration index past the last entry
    KeyDeleted,     // the handle's key has been deleted through another handle
};

// Plain: whatever the key allows (enumeration).  Read: query only.  Write: set and delete
// values.  Full: everything, including deleting the key itself.
enum class RegAccess { Plain, Read, Write, Full };

struct RegValue {
    std::string name;
    std::uint32_t type = kRegString;
    std::vector<std::uint8_t> data;
};

// One entry delivered by enum_value.  On MoreData the sizes tell what would have fitted the
// whole entry; name and data are then left empty.
struct RegEnumeratedValue {
    std::string name;
    std::size_t name_length = 0;  // characters, without terminating zero
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    std::size_t data_size = 0;  // bytes
};

class RegistryStore {
public:
    // Supplies the current values of a key whose contents are owned by something outside the
    // store (the serial-port list).  Called each time the key is opened.
    using KeyFiller = std::function<std::vector<RegValue>()>;

    RegistryStore();
    ~RegistryStore();
    RegistryStore(const RegistryStore&) = delete;
    RegistryStore& operator=(const RegistryStore&) = delete;

    // Opens root + subkey ("" opens the key `parent` itself).
    RegStatus open_key(RegKey parent, const std::string& subkey, RegAccess access, RegKey* out);
    // Opens the key, creating it and any missing keys on the way.  An existing key is simply
    // opened, even one that cannot be written.
    RegStatus create_key(RegKey parent, const std::string& subkey, RegKey* out);
    // Deletes the key the handle names.  Roots, read-only keys and keys that still have
    // subkeys are refused.  The handle stays open (and must be closed) but is dead.
    RegStatus delete_key(RegKey key);
    RegStatus close_key(RegKey key);

    // Name of the subkey at `index` in name order.  `name_capacity` counts characters
    // including a terminating zero, so a capacity of 255 holds names of up to 254 characters.
    RegStatus enum_key(RegKey key, std::uint32_t index, std::size_t name_capacity,
                       std::string* name, std::size_t* name_length);
    // The value at `index` in the order the values were first set.  `name_capacity` as for
    // enum_key, `data_capacity` in bytes.
    RegStatus enum_value(RegKey key, std::uint32_t index, std::size_t name_capacity,
                         std::size_t data_capacity, RegEnumeratedValue* out);
    // Reads a value into a buffer of `data_capacity` bytes.  With `data` null only the type
    // and size are asked for, which succeeds for any existing value.
    RegStatus query_value(RegKey key, const std::string& name, std::size_t data_capacity,
                          std::uint32_t* type, std::vector<std::uint8_t>* data,
                          std::size_t* data_size);
    RegStatus set_value(RegKey key, const std::string& name, std::uint32_t type,
                        const std::vector<std::uint8_t>& data);
    RegStatus delete_value(RegKey key, const std::string& name);

    // Marks root + subkey (created if missing) as owned by `filler`: its values are replaced
    // by the filler's answer on every open, and it refuses writes from callers.
    void attach_filler(RegKey root, const std::string& subkey, KeyFiller filler);

    // Handles currently open, for checking that every operation closed its keys.
    std::size_t open_handle_count() const { return handles_.size(); }

private:
    struct Node;
    struct Handle {
        std::shared_ptr<Node> node;
        RegAccess access;
    };

    RegStatus resolve(RegKey key, std::shared_ptr<Node>* node, const Handle** handle) const;
    RegStatus walk(RegKey parent, const std::string& subkey, bool create,
                   std::shared_ptr<Node>* node);
    RegKey add_handle(std::shared_ptr<Node> node, RegAccess access);
    static bool access_allowed(const Node& node, RegAccess access);
    static bool handle_may_write(const Handle& handle, const Node& node);

    std::map<RegKey, std::shared_ptr<Node>> roots_;
    std::map<RegKey, Handle> handles_;
    RegKey next_handle_ = 1;
};

}  // namespace qrv47
