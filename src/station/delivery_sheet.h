#pragma once
// The delivery sheet of a production job: A4 pages listing every pager the register holds for
// the job (its capcodes, label, when and how it ended), with the job's header, a summary and
// page numbers, for the customer's order and the shop's files.  The window and qrv47ctl print
// the same sheet.

#include <string>
#include <vector>

#include "common/status.h"
#include "register/register.h"
#include "station/production_job.h"

namespace qrv47::station {

// Where and when the sheet is printed, for its header and footer.
struct SheetContext {
    std::string station;  // the printing station's host name
    std::string shop;     // the shop's name when the front end knows one; may be empty
    std::string printed;  // UTC, as the register keeps times ("2026-05-01T14:03:07Z")
};

// The outcome a pager's line shows: "replaced" for a pager another took over from, otherwise
// the register's outcome (verified, failed, interrupted).
std::string sheet_outcome(const reg::PagerRecord& record);
// The note beside it: why a pager was replaced, that a pager is a replacement, what failed.
std::string sheet_note(const reg::PagerRecord& record);

// The sheet's bytes from what the register gave: `progress` as job_progress() fills it,
// `list_rows` the number of rows of a job of rows (0 for a block).  `pages`: how many.
Status delivery_sheet_pdf(const reg::Job& job, const JobProgress& progress, long long list_rows,
                          const SheetContext& context, std::string& pdf, int* pages = nullptr);

// Reads the job's pagers from the register and saves their sheet at `pdf_path` (checked as
// check_pdf_path() does, and saved whole or not at all).  Replacing an existing file is for
// the caller to agree with the user first.
Status write_delivery_sheet(reg::Register& reg, const reg::Job& job, const std::string& pdf_path,
                            const SheetContext& context);
// "Delivery sheet of job ward-7 saved to FILE".
std::string sheet_saved_text(const reg::Job& job, const std::string& pdf_path);

}  // namespace qrv47::station
