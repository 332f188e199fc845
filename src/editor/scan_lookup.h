#pragma once
// A code a scanner typed (it types the barcode and Enter): a pager label's barcode holds the
// capcode, a unit's own barcode its label.  Both the window's Register search and
// `qrv47ctl register --find` look it up here.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "register/register.h"

namespace qrv47::editor {

// The code as a scanner sent it, without the CR or LF some send before their Enter and the
// spaces around it.
std::string scanned_code(const std::string& code);

// The records whose capcode 1 is `code` (when it is a capcode) or whose label is `code`,
// each once, oldest first.  The code is taken as scanned_code() gives it; an empty code
// finds nothing.
Status find_scanned(reg::Register& reg, const std::string& code,
                    std::vector<reg::PagerRecord>& out);

// The record a scan means among `records`: the latest that verified and was not replaced
// since (the pager out there now), else the latest; nothing for no records.
std::optional<std::size_t> scanned_record(const std::vector<reg::PagerRecord>& records);

}  // namespace qrv47::editor
