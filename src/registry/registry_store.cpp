/*
 * Keeps the in-memory key tree and the numbered handles that reach it. Each key is a Node held by
 * shared_ptr: the root map or its parent's children owns it, and each open Handle owns it as well,
 * so a key deleted while a handle still names it stays alive and reports KeyDeleted. Operations on
 * a handle first pass it through resolve, which accepts a root constant directly or looks the
 * number up in handles_. open_key and create_key reach their key through walk and then issue a
 * fresh handle with add_handle. Keys given a filler get their values rebuilt on each open and
 * refuse writes.
 */
#include "registry/registry_store.h"

#include <algorithm>
#include <utility>

#include "registry/registry_names.h"

namespace qrv47 {

namespace {
// Longest key name the store accepts, as on the platform the component was written for.
constexpr std::size_t kMaxKeyNameLength = 255;
}  // namespace

struct RegistryStore::Node {
    std::string name;
    // Plain back pointer; ownership runs from parent to child through children, and delete_key
    // uses this pointer to unlink the key from that map.
    Node* parent = nullptr;
    // Keyed by the folded name, so enumeration runs in name order without regard to case.
    std::map<std::string, std::shared_ptr<Node>> children;
    // In the order first set; replacing a value keeps its place.
    std::vector<RegValue> values;
    bool is_root = false;
    // False only on a key given a filler; walk then refuses to create children under it, and
    // access_allowed refuses Write and Full opens of it.
    bool writable = true;
    // Set once the key has been deleted; handles still naming it then fail with KeyDeleted.
    bool deleted = false;
    KeyFiller filler;

    // Linear search comparing names without regard to ASCII case, so "Port" finds a value set as
    // "PORT"; gives values.end() when absent.
    std::vector<RegValue>::iterator find_value(const std::string& value_name) {
        return std::find_if(values.begin(), values.end(), [&](const RegValue& v) {
            return equal_ignoring_case(v.name, value_name);
        });
    }
    // Replaces the whole value list with the filler's answer; a key without a filler keeps its
    // values.
    void refresh() {
        if (filler) values = filler();
    }
};

// The seven roots start writable and unnamed; they are never removed, because delete_key refuses
// any node marked is_root.
RegistryStore::RegistryStore() {
    for (RegKey root : {kHkeyClassesRoot, kHkeyCurrentUser, kHkeyLocalMachine, kHkeyUsers,
                        kHkeyPerformanceData, kHkeyCurrentConfig, kHkeyDynData}) {
        auto node = std::make_shared<Node>();
        node->is_root = true;
        roots_[root] = std::move(node);
    }
}

RegistryStore::~RegistryStore() = default;

// Plain and Read opens succeed on any key, even a read-only one; Write and Full need the key to be
// writable. The closing false covers a value outside the four enumerators.
bool RegistryStore::access_allowed(const Node& node, RegAccess access) {
    switch (access) {
        case RegAccess::Plain:
        case RegAccess::Read:
            return true;
        case RegAccess::Write:
        case RegAccess::Full:
            return node.writable;
    }
    return false;
}

// Plain, Write and Full handles may change values of a writable key; only Read handles are
// refused. create_key hands out Plain handles, so they can write.
bool RegistryStore::handle_may_write(const Handle& handle, const Node& node) {
    return node.writable && handle.access != RegAccess::Read;
}

// Root constants resolve with no Handle, so callers see handle null for them. Handle 0 is never
// issued, as numbering starts at 1, and is neither a root nor in handles_, so it gives
// InvalidHandle.
RegStatus RegistryStore::resolve(RegKey key, std::shared_ptr<Node>* node,
                                 const Handle** handle) const {
    *handle = nullptr;
    if (auto r = roots_.find(key); r != roots_.end()) {
        *node = r->second;
        return RegStatus::Ok;
    }
    auto h = handles_.find(key);
    if (h == handles_.end()) return RegStatus::InvalidHandle;
    // The handle still owns its node after delete_key unlinks it, so this flag is what makes
    // further use fail.
    if (h->second.node->deleted) return RegStatus::KeyDeleted;
    *node = h->second.node;
    *handle = &h->second;
    return RegStatus::Ok;
}

RegStatus RegistryStore::walk(RegKey parent, const std::string& subkey, bool create,
                              std::shared_ptr<Node>* node) {
    const Handle* handle = nullptr;
    std::shared_ptr<Node> current;
    if (RegStatus s = resolve(parent, &current, &handle); s != RegStatus::Ok) return s;

    // Splits at every backslash: "a\b" gives a and b, while "" gives one empty part, which the pop
    // below removes so the path names parent itself.
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (from <= subkey.size()) {
        const std::size_t to = std::min(subkey.find('\\', from), subkey.size());
        parts.push_back(subkey.substr(from, to - from));
        from = to + 1;
    }
    // One trailing backslash is tolerated ("HKCU\Software\"); an empty path names `parent`.
    if (!parts.empty() && parts.back().empty()) parts.pop_back();
    // Every part is checked before any key is made, so a doubled backslash or a 256-character
    // component gives BadPath with the tree unchanged.
    for (const auto& part : parts)
        if (part.empty() || part.size() > kMaxKeyNameLength) return RegStatus::BadPath;

    for (const auto& part : parts) {
        const std::string folded = fold_case(part);
        auto child = current->children.find(folded);
        // Lookup uses the folded name, so it ignores case, while a new key keeps its name as
        // written for enum_key to report.
        if (child == current->children.end()) {
            if (!create) return RegStatus::NotFound;
            if (!current->writable) return RegStatus::AccessDenied;
            auto made = std::make_shared<Node>();
            made->name = part;
            made->parent = current.get();
            child = current->children.emplace(folded, std::move(made)).first;
        }
        current = child->second;
    }
    *node = std::move(current);
    return RegStatus::Ok;
}

RegKey RegistryStore::add_handle(std::shared_ptr<Node> node, RegAccess access) {
    // Handle numbers are not reused while the program runs, so a stale handle cannot reach
    // a key opened later.
    const RegKey key = next_handle_++;
    handles_[key] = Handle{std::move(node), access};
    return key;
}

RegStatus RegistryStore::open_key(RegKey parent, const std::string& subkey, RegAccess access,
                                  RegKey* out) {
    *out = 0;
    std::shared_ptr<Node> node;
    // walk is told not to create here, so a missing component gives NotFound. The access check
    // comes after the walk, so a read-only key can still be opened for Plain or Read.
    if (RegStatus s = walk(parent, subkey, false, &node); s != RegStatus::Ok) return s;
    if (!access_allowed(*node, access)) return RegStatus::AccessDenied;
    // Refreshed before the handle is issued, so enumeration and queries through it see the
    // filler's current values.
    node->refresh();
    *out = add_handle(std::move(node), access);
    return RegStatus::Ok;
}

// The target key gets no access check: an existing read-only key opens as Plain, and only creating
// a child under a non-writable key is refused, inside walk.
RegStatus RegistryStore::create_key(RegKey parent, const std::string& subkey, RegKey* out) {
    *out = 0;
    std::shared_ptr<Node> node;
    if (RegStatus s = walk(parent, subkey, true, &node); s != RegStatus::Ok) return s;
    node->refresh();
    *out = add_handle(std::move(node), RegAccess::Plain);
    return RegStatus::Ok;
}

RegStatus RegistryStore::delete_key(RegKey key) {
    std::shared_ptr<Node> node;
    const Handle* handle = nullptr;
    if (RegStatus s = resolve(key, &node, &handle); s != RegStatus::Ok) return s;
    if (node->is_root || !node->writable || !node->children.empty()) return RegStatus::AccessDenied;
    // Beyond the key's own state, only a handle opened with Full may delete; a root constant
    // carries no handle and is already refused by is_root above.
    if (handle == nullptr || handle->access != RegAccess::Full) return RegStatus::AccessDenied;
    // The erase removes the tree's ownership, using the same folded name that walk inserted under;
    // open handles keep the node alive and from now on get KeyDeleted.
    node->deleted = true;
    node->parent->children.erase(fold_case(node->name));
    return RegStatus::Ok;
}

// Closing a root constant succeeds and changes nothing; a second close of the same handle gives
// InvalidHandle. A handle to a deleted key is still erased here.
RegStatus RegistryStore::close_key(RegKey key) {
    if (roots_.count(key) != 0) return RegStatus::Ok;
    return handles_.erase(key) != 0 ? RegStatus::Ok : RegStatus::InvalidHandle;
}

RegStatus RegistryStore::enum_key(RegKey key, std::uint32_t index, std::size_t name_capacity,
                                  std::string* name, std::size_t* name_length) {
    name->clear();
    *name_length = 0;
    std::shared_ptr<Node> node;
    const Handle* handle = nullptr;
    if (RegStatus s = resolve(key, &node, &handle); s != RegStatus::Ok) return s;
    // index counts positions in folded-name order, stepped through with std::next; children "Beta"
    // and "alpha" put alpha at index 0.
    if (index >= node->children.size()) return RegStatus::NoMoreItems;
    const Node& child = *std::next(node->children.begin(), index)->second;
    *name_length = child.name.size();
    // The length is reported even on MoreData. Capacity counts a terminating zero: a 254-character
    // name fits a capacity of 255, and a 255-character name gets MoreData.
    if (child.name.size() + 1 > name_capacity) return RegStatus::MoreData;
    *name = child.name;
    return RegStatus::Ok;
}

RegStatus RegistryStore::enum_value(RegKey key, std::uint32_t index, std::size_t name_capacity,
                                    std::size_t data_capacity, RegEnumeratedValue* out) {
    *out = RegEnumeratedValue{};
    std::shared_ptr<Node> node;
    const Handle* handle = nullptr;
    if (RegStatus s = resolve(key, &node, &handle); s != RegStatus::Ok) return s;
    if (index >= node->values.size()) return RegStatus::NoMoreItems;
    const RegValue& value = node->values[index];
    out->name_length = value.name.size();
    out->data_size = value.data.size();
    out->type = value.type;
    // Names need room for a terminating zero, data does not: a data capacity of 4 takes 4 bytes.
    // On MoreData the sizes and the type are already filled in.
    if (value.name.size() + 1 > name_capacity || value.data.size() > data_capacity)
        return RegStatus::MoreData;
    out->name = value.name;
    out->data = value.data;
    return RegStatus::Ok;
}

RegStatus RegistryStore::query_value(RegKey key, const std::string& name, std::size_t data_capacity,
                                     std::uint32_t* type, std::vector<std::uint8_t>* data,
                                     std::size_t* data_size) {
    // Each out pointer may be null; those given are reset first, so a failure leaves them zero or
    // empty.
    if (type) *type = 0;
    if (data) data->clear();
    if (data_size) *data_size = 0;
    std::shared_ptr<Node> node;
    const Handle* handle = nullptr;
    if (RegStatus s = resolve(key, &node, &handle); s != RegStatus::Ok) return s;
    auto value = node->find_value(name);
    if (value == node->values.end()) return RegStatus::NotFound;
    if (type) *type = value->type;
    if (data_size) *data_size = value->data.size();
    // With data null the result is Ok whatever data_capacity is, since no bytes are copied.
    if (data == nullptr) return RegStatus::Ok;
    // On MoreData, type and data_size are already set, so the caller can ask again with data_size
    // bytes of room.
    if (value->data.size() > data_capacity) return RegStatus::MoreData;
    *data = value->data;
    return RegStatus::Ok;
}

RegStatus RegistryStore::set_value(RegKey key, const std::string& name, std::uint32_t type,
                                   const std::vector<std::uint8_t>& data) {
    std::shared_ptr<Node> node;
    const Handle* handle = nullptr;
    if (RegStatus s = resolve(key, &node, &handle); s != RegStatus::Ok) return s;
    // A root constant has no handle, so only the key's writable flag decides; through a handle,
    // its access level counts as well.
    if (handle ? !handle_may_write(*handle, *node) : !node->writable)
        return RegStatus::AccessDenied;
    // Setting an existing name in any letter case overwrites type and data in place and keeps the
    // name as first written.
    auto value = node->find_value(name);
    if (value == node->values.end()) {
        node->values.push_back(RegValue{name, type, data});
    } else {
        value->type = type;
        value->data = data;
    }
    return RegStatus::Ok;
}

RegStatus RegistryStore::delete_value(RegKey key, const std::string& name) {
    std::shared_ptr<Node> node;
    const Handle* handle = nullptr;
    if (RegStatus s = resolve(key, &node, &handle); s != RegStatus::Ok) return s;
    if (handle ? !handle_may_write(*handle, *node) : !node->writable)
        return RegStatus::AccessDenied;
    // The write check comes first, so a Read handle gets AccessDenied even for a name that does
    // not exist.
    auto value = node->find_value(name);
    if (value == node->values.end()) return RegStatus::NotFound;
    node->values.erase(value);
    return RegStatus::Ok;
}

// Unlike walk, this path is not validated: empty parts from doubled or trailing backslashes are
// skipped and no length limit applies. An unknown root is ignored.
void RegistryStore::attach_filler(RegKey root, const std::string& subkey, KeyFiller filler) {
    auto r = roots_.find(root);
    if (r == roots_.end()) return;
    std::shared_ptr<Node> current = r->second;
    std::size_t from = 0;
    while (from < subkey.size()) {
        const std::size_t to = std::min(subkey.find('\\', from), subkey.size());
        const std::string part = subkey.substr(from, to - from);
        from = to + 1;
        if (part.empty()) continue;
        // operator[] inserts an empty pointer for a missing name, which the next lines fill with a
        // new node; keys made on the way stay writable.
        auto& child = current->children[fold_case(part)];
        if (!child) {
            child = std::make_shared<Node>();
            child->name = part;
            child->parent = current.get();
        }
        current = child;
    }
    current->filler = std::move(filler);
    // Only the final key turns read-only; with an empty subkey that is the root itself.
    current->writable = false;
}

}  // namespace qrv47
