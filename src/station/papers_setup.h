#pragma once
// What the printed papers take from the station's settings, in one place for the window and
// qrv47ctl: the station's name and the shop's header on a delivery sheet, the label stock,
// and the local time they are printed at.

#include <ctime>
#include <string>

#include "common/status.h"
#include "station/delivery_sheet.h"
#include "station/label_sizes.h"

namespace qrv47::station {

struct PapersSetup {
    SheetContext sheet;
    const LabelSize* labels = nullptr;  // never null after papers_setup()
};

// From `folder`'s settings file (missing: the host name, no shop header, the first label
// size), printed at `now`.  A file that cannot be read, or a value of these settings it
// cannot use, is an error naming the line.
Status papers_setup(const std::string& folder, std::time_t now, PapersSetup& out);
// The same from the program folder's file (none: the defaults).
Status papers_setup(std::time_t now, PapersSetup& out);

}  // namespace qrv47::station
