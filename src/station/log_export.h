#pragma once
// The register's records written out as a production log file (the same columns, numbered
// from 1), for a quality department's spreadsheet.  The file is saved as every file of the
// program is: complete or not at all, never into a table, a FIFO or a device.

#include <string>
#include <vector>

#include "common/status.h"
#include "register/register.h"

namespace qrv47::station {

// Whether `path` may take an export, checked before anything is asked or written: a missing
// file or an ordinary one that is not a table (a FIFO would hang the program, a device
// swallow the records, a table be ruined).
Status check_log_export(const std::string& path);

// One record as the log's row `number`, with its line end: for a front end that receives the
// records one at a time and gathers the file itself (after batch_log_header() and a line end).
// `job_name`: the name of the record's job, which the record keeps by number.
std::string log_export_row(const reg::PagerRecord& record, int number,
                           const std::string& job_name = {});
// The whole file: the log's header row, then one row per record, numbered from 1.
std::string log_export_text(const std::vector<reg::PagerRecord>& records);

// Checks `path` again and saves `text` there through a temporary renamed over it, so an
// export cut short leaves the old file as it was.
Status save_export_text(const std::string& path, const std::string& text);
Status save_log_export(const std::string& path, const std::vector<reg::PagerRecord>& records);

}  // namespace qrv47::station
