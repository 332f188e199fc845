#pragma once
// Labels for a job's pagers: one small page per verified pager, sized for the common
// 62 x 29 mm labels of label printers, with the capcode large enough to read across a bench.
// The window and qrv47ctl print the same labels.

#include <string>
#include <vector>

#include "common/status.h"
#include "register/register.h"

namespace qrv47::station {

inline constexpr double kLabelWidthMm = 62;
inline constexpr double kLabelHeightMm = 29;

// Whether a pager gets a label: it verified, and no other pager took its capcodes since (the
// replacement gets its own label).
bool gets_label(const reg::PagerRecord& record);

// The labels' bytes for the pagers of `pagers` that get one, in their order; an error when
// none does (a PDF of no pages prints nothing).  `labels`: how many.
Status pager_labels_pdf(const reg::Job& job, const std::vector<reg::PagerRecord>& pagers,
                        std::string& pdf, int* labels = nullptr);

// Reads the job's pagers from the register and saves their labels at `pdf_path` (checked as
// check_pdf_path() does, and saved whole or not at all).  Replacing an existing file is for
// the caller to agree with the user first.
Status write_pager_labels(reg::Register& reg, const reg::Job& job, const std::string& pdf_path,
                          int* labels = nullptr);
// "3 label(s) of job ward-7 saved to FILE".
std::string labels_saved_text(const reg::Job& job, const std::string& pdf_path, int labels);

}  // namespace qrv47::station
