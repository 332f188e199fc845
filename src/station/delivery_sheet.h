#pragma once
// The delivery sheet of a production job, A4 pages for the customer who receives the pagers:
// the shop's header, the customer, the configuration in words (frequency, baud rate, group
// capcodes with their functions, prompt language), the delivered pagers one a line in the
// list's order (a block's in capcode order) and a line to sign.  Units that failed or were
// replaced follow on pages of their own for the shop's files, said in words.  The window and
// qrv47ctl print the same sheet.

#include <string>
#include <vector>

#include "common/status.h"
#include "register/register.h"
#include "station/production_job.h"

namespace qrv47::station {

// The shop's header on the sheet, from the station's settings; any part may be empty.
struct ShopHeader {
    std::string name;
    std::string address;
    std::string phone;
};

// Where and when the sheet is printed, for its header and footer.
struct SheetContext {
    std::string station;  // the printing station's name (its setting, else the host name)
    ShopHeader shop;
    std::string printed;  // local time with its zone ("2026-05-02 11:00 CEST")
};

// Whether a pager is among those delivered: it verified and no other pager took its capcodes
// since (the replacement is delivered in its place).
bool delivered(const reg::PagerRecord& record);

// The pagers a job delivered as its sheet lists them, and its labels come: in the list's order
// (a block's in capcode order), a capcode programmed again once (its latest pager).
std::vector<const reg::PagerRecord*> delivered_pagers(const reg::Job& job,
                                                      const std::vector<reg::PagerRecord>& pagers);

// What became of a pager not delivered, in words for the shop ("The write failed").
std::string undelivered_text(const reg::PagerRecord& record);

// One line of the configuration as the sheet says it: "Frequency", "152.8250 MHz".
struct SheetLine {
    std::string caption;
    std::string value;
};
// The job's configuration in words; nothing when the job holds no table.
std::vector<SheetLine> configuration_lines(const reg::Job& job);

// The sheet's bytes from what the register gave: `progress` as job_progress() fills it,
// `list_rows` the number of rows of a job of rows (0 for a block).  `pages`: how many.
Status delivery_sheet_pdf(const reg::Job& job, const JobProgress& progress, long long list_rows,
                          const SheetContext& context, std::string& pdf, int* pages = nullptr);

// The sheet of the job's pagers as the register holds them now.
Status delivery_sheet_of(reg::Register& reg, const reg::Job& job, const SheetContext& context,
                         std::string& pdf);

// Reads the job's pagers from the register and saves their sheet at `pdf_path` (checked as
// check_pdf_path() does, and saved whole or not at all).  Replacing an existing file is for
// the caller to agree with the user first.
Status write_delivery_sheet(reg::Register& reg, const reg::Job& job, const std::string& pdf_path,
                            const SheetContext& context);
// "Delivery sheet of job ward-7": what the sheet is called in messages and print queues.
std::string sheet_title(const reg::Job& job);
// "Delivery sheet of job ward-7 saved to FILE".
std::string sheet_saved_text(const reg::Job& job, const std::string& pdf_path);

}  // namespace qrv47::station
