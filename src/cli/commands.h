#pragma once
// The commands of qrv47ctl.  Each returns the process's exit status.

#include <functional>
#include <string>

#include "cli/args.h"
#include "cli/cli_operator.h"
#include "cli/cli_session.h"
#include "editor/editor.h"
#include "station/gang_batch.h"
#include "station/gang_summary.h"

namespace qrv47::cli {

constexpr int kOk = 0;
constexpr int kFailed = 1;  // failed, refused or declined; diff: the images differ
constexpr int kUsage = 2;   // diff: also when the comparison could not be made

int cmd_new(const Args& a, CliOperator& op);
int cmd_show(const Args& a, CliOperator& op);
int cmd_get(const Args& a, CliOperator& op);
int cmd_set(const Args& a, CliOperator& op);
int cmd_export(const Args& a, CliOperator& op);
int cmd_apply(const Args& a, CliOperator& op);
int cmd_diff(const Args& a, CliOperator& op);
int cmd_diff_pager(const Args& a, CliOperator& op);
int cmd_read(const Args& a, CliOperator& op);
int cmd_write(const Args& a, CliOperator& op);
int cmd_verify(const Args& a, CliOperator& op);
int cmd_batch(const Args& a, CliOperator& op);
int cmd_ports(const Args& a, CliOperator& op);
int cmd_register(const Args& a, CliOperator& op);
int cmd_config(const Args& a, CliOperator& op);
int cmd_job(const Args& a, CliOperator& op);
// job sheet|labels NAME --pdf FILE (job_print_command.cpp).
int cmd_job_print(const Args& a, CliOperator& op);

// Fills the options a Pager command's command line left unset from the station's settings
// file.  False, after saying why, when the file cannot be read or holds a value the command
// would use and cannot.
bool take_station_settings(Args& a, CliOperator& op);
// register --in-doubt, register settle ..., register group ...
int cmd_register_admin(const Args& a, CliOperator& op);
int cmd_help(const Args& a);
int cmd_fields(const Args& a);

// batch, with the advanced capcodes saved into FILE after each good pager or not (a rehearsal).
int run_batch(const Args& a, CliOperator& op, bool keep_in_file);
// "No job named NAME is in the register (qrv47ctl job list).".
std::string no_such_job(const std::string& name);
// batch with several --port: one board per port, each in a thread of its own.
int run_gang(const Args& a, CliOperator& op, bool keep_in_file);
// One board's batch; `shared` null for a batch on one board alone, else the gang's ledger.
// `counted`: the board's pagers, verified and failed, when given.
int run_board_batch(const Args& a, CliOperator& op, bool keep_in_file, station::GangLedger* shared,
                    station::BoardRun* counted);

// Whether a Pager command only reads the register: --dry-run, or --simulate unless a
// register is named with --register (practice: a shop rehearses jobs, lookups and sheets
// against a register of its own, without pagers).
bool register_rehearsal(const Args& a);

// Shared by the Pager commands.
station::LinkOptions link_options(const Args& a);
LinkType link_of(const Args& a);
// -v and --dry-run applied to a session before it starts.
void set_up_session(CliLinkSession& session, const Args& a, CliOperator& op);
// --backup DIR: the folder must exist before the first pager, or nothing is written; false
// after saying why.
bool backup_folder_ready(const Args& a, CliOperator& op);
// "Dry run: the pager on ... passed its checks; would write FILE ...".
std::string dry_run_write_text(const station::LinkSession& session, const std::string& file);
// After "Verify Error!": prints every byte the pager differs in, by field, and returns the text
// (empty when the last verify found no difference).
std::string report_mismatch(station::LinkSession& session, CliOperator& op);
// Write's and verify's FILE: a configuration text that `job new --table` takes, as that job's
// pagers are written, or else a table opened with the table's messages.
bool open_configuration(editor::Editor& ed, const std::string& path);
// File>Open of `path` in `ed`, with what the window says about the file printed under its name.
bool open_named(editor::Editor& ed, CliOperator& op, const std::string& path);
// "qrv47ctl: warning: capcode2: Capcode 1 and capcode 2 are both ...", when they are.
void warn_of_duplicate_capcodes(const PagerImage& image);
// After set's or apply's edits: warns of two enabled capcodes with one value, then File>Save;
// the exit status.
int save_edited(editor::Editor& ed, CliOperator& op, const std::string& file);
// Prints the differences and returns the exit status of a diff.
int print_diff(const std::vector<std::string>& lines);

}  // namespace qrv47::cli
