#include "link/ppdev/parport_lookup.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <system_error>

#include "fileio/regular_file.h"
#include "link/port_io.h"

namespace qrv47 {

namespace fs = std::filesystem;

namespace {

// "parport12" -> 12; anything else (the "default" entry, strays) -> nullopt.
std::optional<int> port_number(const std::string& name) {
    const std::string prefix = "parport";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stoi(digits);
}

// The first number of base-addr ("888\t1912" for 0x378).  The whole number is compared, so
// a port at 8880 is not mistaken for one at 888.
std::optional<unsigned long> base_address(const fs::path& file) {
    // A few bytes hold it; reading no more keeps a stray device or FIFO there harmless.
    const fileio::FileRead f =
        fileio::read_regular_file(file.string(), 64, fileio::Bound::FirstBytes);
    std::istringstream in(std::string(f.bytes.begin(), f.bytes.end()));
    std::string first;
    if (!(in >> first) || first.empty() || first.size() > 10 ||
        !std::all_of(first.begin(), first.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    return std::stoul(first);
}

}  // namespace

ParportLookup find_parport_device(const ParportPaths& paths, std::uint16_t base) {
    ParportLookup result;
    std::error_code ec;
    fs::directory_iterator it(paths.proc_root, ec);
    if (ec) {
        result.why_not = "the kernel lists no parallel ports (" + paths.proc_root + ": " +
                         ec.message() + "); is the parport_pc module loaded?";
        return result;
    }

    std::map<int, std::optional<unsigned long>> ports;  // by number, for a stable report
    for (const fs::directory_entry& entry : it) {
        const auto number = port_number(entry.path().filename().string());
        if (number) ports[*number] = base_address(entry.path() / "base-addr");
    }

    std::ostringstream known;
    for (const auto& [number, address] : ports) {
        if (address && *address == base) {
            result.device = paths.dev_root + "/parport" + std::to_string(number);
            return result;
        }
        known << (known.tellp() > 0 ? ", " : "") << "parport" << number;
        if (address)
            known << " at 0x" << std::uppercase << std::hex << *address << std::dec;
        else
            known << " (base address unreadable)";
    }
    result.why_not = "no parallel port at " + port_address_text(base) +
                     (ports.empty() ? std::string(" (the kernel lists none)")
                                    : " (the kernel lists " + known.str() + ")");
    return result;
}

}  // namespace qrv47
