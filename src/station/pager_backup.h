#pragma once
// A copy of a pager taken just before it is overwritten, so a pager programmed by mistake can
// be restored with an ordinary write of the copy.

#include <ctime>
#include <string>

#include "common/status.h"
#include "image/pager_image.h"

namespace qrv47::station {

// "DIR/20240501T140307-0001234.tbl": the time of the backup and capcode 1 of `written`, the
// image about to go into the pager: a lost pager's backup is found by the capcode it was
// given, the one its record and label carry (the pager's earlier one is inside).  With
// `attempt` above 1 the name gets "-2", "-3" ... before ".tbl": the names tried when the
// plain one is already taken.
// `board`: on a station with several boards, the board's port; its last part goes into the
// name after the capcode ("…-0001234-ttyUSB1.tbl").
std::string backup_file_name(const std::string& dir, std::time_t time, const PagerImage& written,
                             int attempt = 1, const std::string& board = "");

// Whether `dir` can take backups: an existing folder we may create files in.  Checked before
// the first pager, so that a mistyped folder stops the run instead of failing every pager.
Status check_backup_folder(const std::string& dir);

// Saves the pager's memory as read (pager character codes) as a table file in `dir`, in the
// PC's characters like every table, named after `written` (see backup_file_name); `saved` is
// its name.  The folder must exist.  The name is
// created exclusively, so a backup never replaces another, whoever made it and however close
// in time (several stations sharing one backup folder included).
Status save_pager_backup(const std::string& dir, const PagerImage& pager, const PagerImage& written,
                         std::string& saved, const std::string& board = "");

}  // namespace qrv47::station
