#pragma once
// Files qrv47ctl writes on request (an export, a sheet, read's table): judged by the one
// output rule (station/output_target.h) before anything else is done; a file of the same kind
// is replaced only when the user agrees (--yes answers the question beforehand).

#include <string>

#include "cli/cli_operator.h"
#include "station/output_target.h"

namespace qrv47::cli {

// True when `file` may be written as an output of `kind`: nothing is there, or it may be
// appended to or reused, or it is of the same kind and the user agreed to replace it.  False
// after saying why not: the refusal as an error, or that it was not replaced.  `nothing_done`
// is said with a No ("nothing was read").
bool may_write(const std::string& file, station::OutputKind kind, CliOperator& op,
               const std::string& nothing_done = "");

// The rule's refusal alone, said as an error: for a command whose save asks its own question
// (new, as File>Save As asks it).  True when `file` is refused.
bool refused_output(const std::string& file, station::OutputKind kind, CliOperator& op);

}  // namespace qrv47::cli
