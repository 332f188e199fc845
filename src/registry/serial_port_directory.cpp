/*
 * Lists the machine's serial devices, gives each one a port number and publishes them as registry
 * string values. current() takes its paths either from the explicit list or from a fresh
 * scan_sysfs() and skips repeated paths. It numbers each path through number_for() and returns the
 * devices sorted by port. numbers_ and owners_ are two maps kept in step, and a number once
 * recorded stays with its path for the object's lifetime. publish() registers a filler that calls
 * current() every time the store fills the key.
 */
#include "registry/serial_port_directory.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

#include "fileio/regular_file.h"

namespace qrv47 {

namespace fs = std::filesystem;

namespace {
// Fallback numbers begin here, above the preferred ranges, which start at 1, 33 and 65.
constexpr int kFirstOtherPort = 97;
// Port numbers travel as 16-bit signed numbers in the link.
constexpr int kLastPort = 32767;

// k of "<prefix><k>", or -1 when the name is not the prefix followed by digits only.
int index_after(const std::string& name, const std::string& prefix) {
    // At least one character must follow the prefix, so a bare "ttyS" gives -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
    const std::string digits = name.substr(prefix.size());
    // Five digits at most keeps std::stoi inside int, so "ttyUSB123456" is rejected rather than
    // overflowing.
    if (digits.size() > 5) return -1;
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    return std::stoi(digits);
}

// Attribute files are small; the bound keeps anything else under that name harmless.
std::string read_first_line(const fs::path& file) {
    const fileio::FileRead f =
        fileio::read_regular_file(file.string(), 4096, fileio::Bound::FirstBytes);
    std::string line(f.bytes.begin(), f.bytes.end());
    // Without a newline find() gives npos and the whole text is kept.
    line = line.substr(0, line.find('\n'));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}
}  // namespace

SerialPortDirectory::SerialPortDirectory(std::string sysfs_tty_root)
    : sysfs_root_(std::move(sysfs_tty_root)) {}

SerialPortDirectory::SerialPortDirectory(std::vector<std::string> devices)
    : use_list_(true), devices_(std::move(devices)) {}

void SerialPortDirectory::set_devices(std::vector<std::string> devices) {
    use_list_ = true;
    devices_ = std::move(devices);
}

int SerialPortDirectory::preferred_port(const std::string& device_path) {
    const std::string name = fs::path(device_path).filename().string();
    // Example: "/dev/ttyUSB2" has filename "ttyUSB2", so k is 2 and the preferred port is 35.
    if (int k = index_after(name, "ttyS"); k >= 0) return k + 1;
    if (int k = index_after(name, "ttyUSB"); k >= 0) return k + 33;
    if (int k = index_after(name, "ttyACM"); k >= 0) return k + 65;
    return 0;
}

std::vector<std::string> SerialPortDirectory::scan_sysfs(const std::string& sysfs_tty_root) {
    std::vector<std::string> found;
    std::error_code ec;
    // Any error ends the loop quietly, so a missing root yields an empty list.
    for (fs::directory_iterator it(sysfs_tty_root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Virtual terminals, ptys and the console have no device behind them.
        if (!fs::exists(it->path() / "device", ec)) continue;
        // The 8250 driver registers ttyS ports whether or not a UART answers; those report
        // type 0 and would each cost the probe half a second.
        if (index_after(name, "ttyS") >= 0 && read_first_line(it->path() / "type") == "0") continue;
        found.push_back("/dev/" + name);
    }
    // Sorting by name makes the order in which fallback numbers are handed out the same from scan
    // to scan.
    std::sort(found.begin(), found.end());
    return found;
}

int SerialPortDirectory::number_for(const std::string& path) {
    if (auto known = numbers_.find(path); known != numbers_.end()) return known->second;
    int port = preferred_port(path);
    // Two paths with the same filename prefer the same number, and the second one falls back. For
    // example, the second of two "ttyS0" paths gets 97 or the next free number.
    if (port <= 0 || port > kLastPort || owners_.count(port) != 0) {
        port = kFirstOtherPort;
        while (owners_.count(port) != 0) ++port;
        // Nothing is recorded when the numbers run out, and current() drops that device.
        if (port > kLastPort) return 0;
    }
    // Both maps are written together, so device_path() can always reverse a given number.
    numbers_[path] = port;
    owners_[port] = path;
    return port;
}

std::vector<SerialDevice> SerialPortDirectory::current() {
    const std::vector<std::string> paths = use_list_ ? devices_ : scan_sysfs(sysfs_root_);
    std::vector<SerialDevice> ports;
    for (const auto& path : paths) {
        // A path repeated in the input is listed once; the check is a linear search of what has
        // been kept so far.
        if (std::any_of(ports.begin(), ports.end(),
                        [&](const SerialDevice& d) { return d.path == path; }))
            continue;
        if (const int port = number_for(path); port > 0) ports.push_back({path, port});
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialDevice& a, const SerialDevice& b) { return a.port < b.port; });
    return ports;
}

std::optional<std::string> SerialPortDirectory::device_path(int port) const {
    auto owner = owners_.find(port);
    if (owner == owners_.end()) return std::nullopt;
    return owner->second;
}

void SerialPortDirectory::publish(RegistryStore& store) {
    // The lambda holds this, so each fill re-scans, and the directory has to outlive the store's
    // use of the key.
    store.attach_filler(kHkeyLocalMachine, kSerialCommSubkey, [this] {
        std::vector<RegValue> values;
        for (const auto& device : current()) {
            const std::string text = "COM" + std::to_string(device.port);
            std::vector<std::uint8_t> data(text.begin(), text.end());
            // The string value ends with its NUL, so "COM33" becomes 6 bytes.
            data.push_back(0);
            values.push_back(RegValue{device.path, kRegString, std::move(data)});
        }
        return values;
    });
}

}  // namespace qrv47
