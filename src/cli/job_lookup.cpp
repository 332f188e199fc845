/*
 * Opens the register read-only, finds the job by name and copies it into job; each failing step
 * tells the operator and returns false.
 */
#include "cli/job_lookup.h"

#include <optional>

#include "cli/register_setup.h"

namespace qrv47::cli {

bool find_cli_job(const Args& a, const std::string& name, CliOperator& op,
                  std::unique_ptr<reg::Register>& reg, reg::Job& job) {
    if (!open_cli_register(a, /*rehearsal=*/true, op, reg, /*lookup=*/true)) return false;
    std::optional<reg::Job> found;
    // A register that opens as null leaves found empty, which is then reported as no such job.
    if (reg)
        if (Status s = reg->job_find(name, found); !s) {
            op.message(s.message(), Icon::Error);
            return false;
        }
    if (!found) {
        op.message("No job named " + name + " is in the register (qrv47ctl job list).",
                   Icon::Error);
        return false;
    }
    job = *found;
    return true;
}

}  // namespace qrv47::cli
