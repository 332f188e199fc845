#pragma once
// A job named on qrv47ctl's command line, found in the register it names.

#include <memory>
#include <string>

#include "cli/args.h"
#include "cli/cli_operator.h"
#include "register/register.h"

namespace qrv47::cli {

// Opens the register for a lookup (it is never created) and finds the job `name`; false after
// telling the operator why (no register, no such job, a failing register).
bool find_cli_job(const Args& a, const std::string& name, CliOperator& op,
                  std::unique_ptr<reg::Register>& reg, reg::Job& job);

}  // namespace qrv47::cli
