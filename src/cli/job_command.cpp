// job: production jobs kept in the register: made with a block of capcodes, listed, shown.
#include <ctime>
#include <iostream>

#include "cli/commands.h"
#include "cli/field_dump.h"
#include "cli/job_lookup.h"
#include "cli/register_setup.h"
#include "image/capcode.h"
#include "station/production_job.h"

namespace qrv47::cli {

namespace {

// A job with no block count is a list job whose capcodes come from its rows. Otherwise the range
// is inclusive: block_first 1000 with block_count 5 gives the first 1000 and the last 1000 + 5 - 1
// = 1004, both written by format_capcode.
std::string block_text(const reg::Job& j) {
    if (!j.block_count) return "list";
    return format_capcode(j.block_first) + "-" + format_capcode(j.block_first + j.block_count - 1);
}

// Builds a JobRequest from the parsed options and makes either a block job or a list job. The
// lines the station code reports in said are printed only when it succeeds; on an error only the
// error message is shown.
int job_new(const Args& a, CliOperator& op) {
    std::unique_ptr<reg::Register> reg;
    // A dry run only reads the register: it creates none.
    if (!open_cli_register(a, /*rehearsal=*/a.dry_run, op, reg)) return kFailed;
    station::JobRequest request;
    request.name = a.operands[1];
    request.customer = a.job.customer;
    request.table_file = a.job.table;
    request.block = a.job.block;
    request.labels_ask = a.job.labels_ask;
    request.list_map = a.job.map;
    // The creation stamp is the current time as UTC text, taken before any register work, so it is
    // the same whichever kind of job is made.
    request.created = reg::utc_text(std::time(nullptr));
    reg::Job job;
    std::vector<std::string> said;
    // A dry run only previews the list: it reads and checks the rows and prints what it found, and
    // makes no job.
    if (a.dry_run) {
        if (Status s = station::preview_list_job(reg.get(), request, a.job.rows, said); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
        for (const std::string& line : said) op.line(line);
        return kOk;
    }
    // Having no rows file is what selects a block job; with one, the list decides the job's
    // pagers.
    if (Status s = a.job.rows.empty()
                       ? station::make_block_job(*reg, request, job, said)
                       : station::make_list_job(*reg, request, a.job.rows, job, said);
        !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    for (const std::string& line : said) op.line(line);
    return kOk;
}

// Opened only to read and look up. When no register is open, jobs stays empty and just the header
// row is printed, so the loop never uses the missing register.
int job_list(const Args& a, CliOperator& op) {
    std::unique_ptr<reg::Register> reg;
    if (!open_cli_register(a, /*rehearsal=*/true, op, reg, /*lookup=*/true)) return kFailed;
    std::vector<reg::Job> jobs;
    if (reg)
        if (Status s = reg->jobs(jobs); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
    // Tab-separated columns, one row per job, for reading by eye or by a script; the names and
    // customers go through terminal_safe, like every other stored text printed here.
    std::cout << "NAME\tCUSTOMER\tCAPCODES\tDONE\tFAILED\tLEFT\tCREATED (UTC)\n";
    for (const reg::Job& j : jobs) {
        station::JobProgress p;
        // Called with records=false because the list prints only the counts (done, failed, left).
        if (Status s = station::job_progress(*reg, j, p, /*records=*/false); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
        std::cout << terminal_safe(j.name) << "\t" << terminal_safe(j.customer) << "\t"
                  << block_text(j) << "\t" << p.done << "\t" << p.failed << "\t" << p.left << "\t"
                  << j.created << "\n";
    }
    return kOk;
}

// Prints the job's settings and progress as NAME: VALUE lines, then one line per pager record.
int job_show(const Args& a, CliOperator& op) {
    std::unique_ptr<reg::Register> reg;
    if (!open_cli_register(a, /*rehearsal=*/true, op, reg, /*lookup=*/true)) return kFailed;
    std::optional<reg::Job> job;
    if (reg)
        if (Status s = reg->job_find(a.operands[1], job); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
    // Also reached when no register is open, since job then stays empty. This check comes before
    // *reg is used below, so the register is always open at that point.
    if (!job) {
        op.message("No job named " + a.operands[1] + " is in the register (qrv47ctl job list).",
                   Icon::Error);
        return kFailed;
    }
    station::JobProgress p;
    if (Status s = station::job_progress(*reg, *job, p); !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    std::cout << "job: " << terminal_safe(job->name) << "\n"
              << "customer: " << terminal_safe(job->customer) << "\n"
              << "table: " << terminal_safe(job->table_file) << "\n"
              << "created: " << job->created << "\n"
              << "capcodes: " << block_text(*job) << "\n"
              << "labels: " << (job->labels_ask ? "asked per pager" : "none") << "\n"
              << "done: " << p.done << "\n"
              << "failed: " << p.failed << "\n"
              << "left: " << p.left << "\n"
              << "next: " << (p.next ? format_capcode(p.next) : std::string("-")) << "\n";
    // List jobs also show their row count and next row; a next row of 0 prints as "-".
    const bool list = job->block_count == 0;
    if (list)
        std::cout << "rows: " << p.rows << "\n"
                  << "next row: " << (p.next_row ? std::to_string(p.next_row) : std::string("-"))
                  << "\n";
    // Each pager line has the time, the row (list jobs only), capcode 1, the label, the outcome
    // and the station.
    for (const reg::PagerRecord& r : p.pagers) {
        std::cout << r.time << "\t";
        if (list) std::cout << "row " << r.job_row << "\t";
        std::cout << format_capcode(r.capcodes[0].value) << "\t" << terminal_safe(r.label) << "\t"
                  << r.outcome << "\t" << terminal_safe(r.station) << "\n";
    }
    return kOk;
}

// job close NAME: the capcodes no pager of the job took are free again, its records stay;
// job delete NAME: a job no pager was ever programmed for goes whole.
int job_close_or_delete(const Args& a, CliOperator& op) {
    std::unique_ptr<reg::Register> reg;
    reg::Job job;
    // find_cli_job opens the register and fills job; when it succeeds, reg is open and is used
    // below without a further check.
    if (!find_cli_job(a, a.operands[1], op, reg, job)) return kFailed;
    // Any action other than close reaches this function only as delete, because cmd_job sends only
    // those two here.
    if (a.operands[0] == "close") {
        long long given_back = 0;
        // given_back is filled with the number of capcodes that were freed again, and that number
        // is reported.
        if (Status s = reg->job_close(job.id, given_back); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
        op.info("Job " + terminal_safe(job.name) + " is closed: " + std::to_string(given_back) +
                " capcode(s) no pager took are free again; its records stay.");
        return kOk;
    }
    if (Status s = reg->job_delete(job.id); !s) {
        op.message("Job " + terminal_safe(job.name) + " was not deleted: " + s.message(),
                   Icon::Error);
        return kFailed;
    }
    op.info("Job " + terminal_safe(job.name) + " is deleted.");
    return kOk;
}

}  // namespace

// Chooses the action by the first operand, so operands[0] must be present. Any action not matched
// here, show included, goes to job_show, which reads operands[1] as the job name.
int cmd_job(const Args& a, CliOperator& op) {
    const std::string& action = a.operands[0];
    if (action == "new") return job_new(a, op);
    if (action == "list") return job_list(a, op);
    if (action == "sheet" || action == "labels") return cmd_job_print(a, op);
    if (action == "close" || action == "delete") return job_close_or_delete(a, op);
    return job_show(a, op);
}

}  // namespace qrv47::cli
