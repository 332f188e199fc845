// The station's settings file as a program reads, changes and saves it: whatever the file
// holds, a save changes only the setting it was asked to, and every other setting reads back
// as it was.
//
// Input: the settings file's bytes.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "station/settings_file.h"
#include "station/station_settings.h"

using namespace qrv47;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    const std::string folder = fuzz::scratch_folder();
    (void)fuzz::scratch_file("settings", data, size);
    station::StationSettings settings;
    std::vector<station::SettingsProblem> problems;
    if (!settings.load(folder, problems)) return 0;
    for (const auto& p : problems) (void)station::describe(p);
    for (const auto& [key, value] : settings.values())
        (void)station::StationSettings::check(key, value);

    std::map<std::string, std::string> before = settings.values();
    if (!settings.set(station::kKeyLink, "usb") || !settings.save(folder)) return 0;
    station::StationSettings again;
    problems.clear();
    if (!again.load(folder, problems)) __builtin_trap();
    before[station::kKeyLink] = "usb";
    if (again.values() != before) __builtin_trap();
    return 0;
}
