#pragma once
// The register as qrv47ctl's Pager commands use it: found, opened, asked and written.

#include <memory>
#include <optional>

#include "cli/args.h"
#include "cli/cli_operator.h"
#include "image/pager_image.h"
#include "register/register.h"
#include "station/pager_replacement.h"
#include "station/register_batch.h"

namespace qrv47::cli {

// Opens the register a command records into (--register, QRV47_REGISTER, the settings file, or
// the program folder's register.sqlite).  A rehearsal only reads: it creates nothing, and an
// embedded register that does not exist yet leaves `out` null (it holds nothing), which is
// said; for a `lookup` it is an error.  False, after telling the operator why, when the
// register cannot be used.
bool open_cli_register(const Args& a, bool rehearsal, CliOperator& op,
                       std::unique_ptr<reg::Register>& out, bool lookup = false);

// After a pager was read: each of its enabled capcodes that the register has in doubt is in
// that pager, so it is settled as programmed (said on the terminal).  A register that does not
// exist is not made.
void settle_by_reading(const Args& a, const PagerImage& image, CliOperator& op);

// Who programs, for the records of this run.
station::RecordContext cli_record_context(const station::LogContext& log);

// write --replace CAPCODE: the replacement planned (the register's rules) and said; the
// write then takes the lost pager's configuration and capcodes.  False, after telling the
// operator why, when refused.
bool plan_cli_replacement(const Args& a, reg::Register* reg, CliOperator& op,
                          std::optional<station::Replacement>& out);

}  // namespace qrv47::cli
