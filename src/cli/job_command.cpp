// job: production jobs kept in the register: made with a block of capcodes, listed, shown.
#include <ctime>
#include <iostream>

#include "cli/commands.h"
#include "cli/field_dump.h"
#include "cli/register_setup.h"
#include "image/capcode.h"
#include "station/production_job.h"

namespace qrv47::cli {

namespace {

std::string block_text(const reg::Job& j) {
    if (!j.block_count) return "list";
    return format_capcode(j.block_first) + "-" + format_capcode(j.block_first + j.block_count - 1);
}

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
    request.created = reg::utc_text(std::time(nullptr));
    reg::Job job;
    std::vector<std::string> said;
    if (a.dry_run) {
        if (Status s = station::preview_list_job(reg.get(), request, a.job.rows, said); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
        for (const std::string& line : said) op.line(line);
        return kOk;
    }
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

int job_list(const Args& a, CliOperator& op) {
    std::unique_ptr<reg::Register> reg;
    if (!open_cli_register(a, /*rehearsal=*/true, op, reg, /*lookup=*/true)) return kFailed;
    std::vector<reg::Job> jobs;
    if (reg)
        if (Status s = reg->jobs(jobs); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
    std::cout << "NAME\tCUSTOMER\tCAPCODES\tDONE\tFAILED\tLEFT\tCREATED (UTC)\n";
    for (const reg::Job& j : jobs) {
        station::JobProgress p;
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

int job_show(const Args& a, CliOperator& op) {
    std::unique_ptr<reg::Register> reg;
    if (!open_cli_register(a, /*rehearsal=*/true, op, reg, /*lookup=*/true)) return kFailed;
    std::optional<reg::Job> job;
    if (reg)
        if (Status s = reg->job_find(a.operands[1], job); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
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
    const bool list = job->block_count == 0;
    if (list)
        std::cout << "rows: " << p.rows << "\n"
                  << "next row: " << (p.next_row ? std::to_string(p.next_row) : std::string("-"))
                  << "\n";
    for (const reg::PagerRecord& r : p.pagers) {
        std::cout << r.time << "\t";
        if (list) std::cout << "row " << r.job_row << "\t";
        std::cout << format_capcode(r.capcodes[0].value) << "\t" << terminal_safe(r.label) << "\t"
                  << r.outcome << "\t" << terminal_safe(r.station) << "\n";
    }
    return kOk;
}

}  // namespace

int cmd_job(const Args& a, CliOperator& op) {
    const std::string& action = a.operands[0];
    if (action == "new") return job_new(a, op);
    if (action == "list") return job_list(a, op);
    if (action == "sheet" || action == "labels") return cmd_job_print(a, op);
    return job_show(a, op);
}

}  // namespace qrv47::cli
