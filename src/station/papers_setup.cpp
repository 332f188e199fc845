/*
 * Collects what the printed papers need: the defaults come first (the print time, the host name,
 * the first label size), and then any values the settings file in the program folder holds replace
 * them one by one.
 */
#include "station/papers_setup.h"

#include "station/batch_log.h"
#include "station/local_time.h"
#include "station/program_folder.h"
#include "station/settings_file.h"
#include "station/settings_precedence.h"
#include "station/station_settings.h"

namespace qrv47::station {

Status papers_setup(const std::string& folder, std::time_t now, PapersSetup& out) {
    // The defaults are set before the folder is looked at, so an empty folder returns them
    // unchanged.
    out = PapersSetup{};
    out.sheet.printed = local_time_text(now);
    out.sheet.station = station_host();
    out.labels = &label_sizes().front();
    if (folder.empty()) return Status::ok();
    StationSettings settings;
    std::vector<SettingsProblem> problems;
    if (Status s = settings.load(folder, problems); !s) return s;
    const std::string file = settings_file_path(folder);
    // Each value these papers use, when the file holds one it can use.
    const auto take = [&](const char* key, std::string& into) -> Status {
        const auto value = settings.get(key);
        if (!value) return Status::ok();
        if (std::string why = StationSettings::check(key, *value); !why.empty())
            return Status::error(settings_message(file, {settings.line_of(key), why}));
        into = *value;
        return Status::ok();
    };
    std::string size;
    // The keys are taken in this order, and the first one refused stops the rest, so values taken
    // before it stay in `out`.
    for (const auto& [key, into] :
         {std::pair<const char*, std::string*>{kKeyStation, &out.sheet.station},
          {kKeyShopName, &out.sheet.shop.name},
          {kKeyShopAddress, &out.sheet.shop.address},
          {kKeyShopPhone, &out.sheet.shop.phone},
          {kKeyLabelSize, &size}})
        if (Status s = take(key, *into); !s) return s;
    // The label size named in the file is looked up only after every value has passed its check.
    if (!size.empty()) out.labels = find_label_size(size);
    return Status::ok();
}

Status papers_setup(std::time_t now, PapersSetup& out) {
    std::string folder;
    // Without a program folder there is no settings file: the defaults.
    if (!program_folder(folder)) folder.clear();
    return papers_setup(folder, now, out);
}

}  // namespace qrv47::station
