#pragma once
// The register as qrv47ctl's Pager commands use it: found, opened, asked and written.

#include <memory>
#include <optional>

#include "cli/args.h"
#include "cli/cli_operator.h"
#include "editor/editor.h"
#include "register/register.h"
#include "station/link_session.h"
#include "station/pager_outcome.h"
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

// Before a single write: for every individual capcode that is another pager's, or in doubt,
// asks whether to write it again (a repaired pager), naming the date and station of the
// earlier pager.  False when the operator says No or the register cannot be read; `accepted`:
// the capcodes the operator agreed to.
bool confirm_capcodes_free(reg::Register& reg, const PagerImage& image, CliOperator& op,
                           std::vector<std::uint32_t>& accepted);

// The write's claim: before its first byte the pager's individual capcodes are marked
// writing in the register.
void claim_before_write(station::LinkSession& session, reg::Register& reg,
                        const std::vector<std::uint32_t>& accepted);

// A pager that comes back: before the write's claim, the capcodes the pager holds now are
// looked up, and one the register knows (a verified pager's, or in doubt) is asked about
// (--yes answers Yes).  `known`: capcodes the operator agreed to already.
void check_returned_pager(station::LinkSession& session, reg::Register& reg, CliOperator& op,
                          std::vector<std::uint32_t> known = {});

// What became of one pager, from what the operator was shown since `shown_before`.
station::PagerOutcome pager_outcome(const editor::Editor& ed, const station::LinkSession& session,
                                    const CliOperator& op, std::size_t shown_before,
                                    const std::string& mismatch);

// Records a single write (no capcode reserved) once it has ended.  False, after telling the
// operator, when the register cannot take it.
// `stored`: the record as stored (its id set), when given.  `replacing`: the replacement this
// write is, whose record takes the lost pager's job, row and label.
bool record_single_write(reg::Register& reg, const editor::Editor& ed,
                         station::LinkSession& session, CliOperator& op, std::size_t shown_before,
                         const std::string& mismatch, const std::vector<std::uint32_t>& accepted,
                         reg::PagerRecord* stored = nullptr,
                         const station::Replacement* replacing = nullptr);

// write --replace CAPCODE: the replacement planned (the register's rules), the editor's
// image made the lost pager's configuration with its capcodes.  False, after telling the
// operator why, when refused.
bool plan_cli_replacement(const Args& a, reg::Register* reg, CliOperator& op, editor::Editor& ed,
                          std::optional<station::Replacement>& out);
// After the new pager's write: the old record marked replaced once the new pager verified,
// and the operator told.  False when the register could not take it.
bool finish_cli_replacement(reg::Register& reg, const station::Replacement& plan,
                            const reg::PagerRecord& written, CliOperator& op);

}  // namespace qrv47::cli
