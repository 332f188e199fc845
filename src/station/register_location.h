#pragma once
// Which register a front end records into, and who it is in the register.
//
// The first that is given wins:
//   --register LOCATION          (qrv47ctl and the window)
//   QRV47_REGISTER=LOCATION      (environment)
//   register=LOCATION in the program folder's settings file (shared with the window's settings)
//   register.sqlite in the program folder (the default, created on first use)
// LOCATION is a PostgreSQL URL or keyword string, or a SQLite file (see register/location.h).
// One given by --register or the settings file never holds a password (reg::password_problem):
// others can read a command line and the file.  QRV47_REGISTER is a script's, beside its
// PGPASSWORD, and is taken as it is.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/status.h"
#include "image/pager_image.h"
#include "register/register.h"

namespace qrv47::station {

inline constexpr const char* kDefaultRegisterFile = "register.sqlite";

// `option`: --register's value (empty when not given); `folder`: the program folder.  A
// settings file that cannot be read, or names a register that cannot be used, is an error:
// the station's own register never stands in for the one the file names.
Status register_location(const std::string& option, const std::string& folder,
                         std::string& location);

// The location for this process.  `create`: the program folder is made when the default is
// used (a rehearsal, which never writes, creates nothing).
Status find_register_location(const std::string& option, std::string& location, bool create = true);

// This station (its id, see station_identity.h) and process, as reservations name them.
reg::Holder this_holder();
// This process's holder for one board's run of pagers: each call names a run of its own, so
// the boards of a gang hold their capcodes apart (a capcode one board gave up and another took
// is no longer the first one's).
reg::Holder board_holder();

// Opens the register and ends the leases that ran out (not for a rehearsal, which never
// writes).  `released`: how many reservations were freed.
std::unique_ptr<reg::Register> open_register(const std::string& location, bool writing,
                                             Status& error, int* released = nullptr);

// What one process records into: found (`folder`: the program folder, empty to look it up) and
// opened.  A rehearsal only reads: it creates nothing, and an embedded register that does not
// exist yet leaves `out` null (it holds nothing).  `released` as for open_register().
// `found`, when given, gets the location (for absent_register_note()).
Status open_station_register(const std::string& option, const std::string& folder, bool rehearsal,
                             std::unique_ptr<reg::Register>& out, int& released,
                             std::string* found = nullptr);

// "There is no register at …": a lookup or rehearsal found nothing to read.
std::string absent_register_note(const std::string& location);

// "Released 2 capcode reservation(s) whose run stopped before writing".
std::string released_note(int released);

// The enabled capcodes of `image` that the register holds as another pager's individual
// capcode, each with that pager's record: asked about before a single write.
Status earlier_pagers(reg::Register& reg, const PagerImage& image,
                      std::vector<std::pair<std::uint32_t, reg::PagerRecord>>& out);

}  // namespace qrv47::station
