#pragma once
// Labels for a job's pagers, one a verified pager still out there, on the station's label stock
// (label_sizes.h): the capcode large enough to read across a bench, the pager's own label
// wrapped over up to three lines and made smaller until it fits, and the capcode as a barcode a
// scanner reads back.  The window and qrv47ctl print the same labels.

#include <string>
#include <vector>

#include "common/status.h"
#include "register/register.h"
#include "station/label_sizes.h"

namespace qrv47::station {

// Whether a pager gets a label: it verified, and no other pager took its capcodes since (the
// replacement gets its own label).
bool gets_label(const reg::PagerRecord& record);

// The labels' bytes for the pagers of `pagers` that get one, in their order, on labels of
// `size` (the first named size when null); an error when none does (a PDF of no pages prints
// nothing).  `labels`: how many.
Status pager_labels_pdf(const reg::Job& job, const std::vector<reg::PagerRecord>& pagers,
                        std::string& pdf, int* labels = nullptr, const LabelSize* size = nullptr);

// The labels of the job's pagers as the register holds them now.
Status pager_labels_of(reg::Register& reg, const reg::Job& job, const LabelSize* size,
                       std::string& pdf, int* labels);

// Reads the job's pagers from the register and saves their labels at `pdf_path` (checked as
// check_pdf_path() does, and saved whole or not at all).  Replacing an existing file is for
// the caller to agree with the user first.
Status write_pager_labels(reg::Register& reg, const reg::Job& job, const std::string& pdf_path,
                          int* labels = nullptr, const LabelSize* size = nullptr);
// "3 label(s) of job ward-7": what the labels are called in messages and print queues.
std::string labels_title(const reg::Job& job, int labels);
// "3 label(s) of job ward-7 saved to FILE".
std::string labels_saved_text(const reg::Job& job, const std::string& pdf_path, int labels);

}  // namespace qrv47::station
