#pragma once
// Files qrv47ctl writes on request (an export, a sheet): an existing one is replaced only when
// the user agrees (--yes answers the question beforehand).

#include <string>

#include "cli/cli_operator.h"

namespace qrv47::cli {

// True when `file` does not exist or the user agreed to replace it; false after saying that it
// was not replaced.
bool may_replace(const std::string& file, CliOperator& op);

}  // namespace qrv47::cli
