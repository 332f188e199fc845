#pragma once
// A rehearsal is a run on the simulated pager (--simulate): it shows what a real run would do
// and keeps none of production's records.  One rule for qrv47ctl and the window, applied to a
// run's options before it starts: the production log and the backup folder are left out,
// whether the command line or the station's settings named them.  Practice (--simulate with
// --register FILE on the command line) records its pagers in FILE and keeps the log and the
// backup folder its own command line names, so that its records name them; the station's
// settings never give a simulated run theirs.  The table file is the front ends' own to keep:
// no rehearsal saves its advance.
//
// A dry run (-n) is a rehearsal too, and keeps its options: it stops before the first byte
// would be written, with nothing saved or logged, and says what the real run would do (the
// backup folder included) after the same checks: `dry_run` leaves the options as they are.

#include <string>
#include <vector>

#include "station/link_options.h"

namespace qrv47::station {

// A simulated run with a register named on the command line: its pagers are recorded there.
bool is_practice(const LinkOptions& options);

// The settings keys a run takes (`used`), less the log and the backup folder for a simulated
// run.
std::vector<std::string> keys_for_run(std::vector<std::string> used, const LinkOptions& options,
                                      bool dry_run);

// Takes the log and the backup folder out of a simulated run that is not practice.  Returns
// what was left out, for the front end to say once; empty when nothing was.
std::string leave_out_production_records(LinkOptions& options, bool dry_run);

}  // namespace qrv47::station
