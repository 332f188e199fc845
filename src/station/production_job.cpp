#include "station/production_job.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "image/capcode.h"
#include "tablefile/table_file.h"

namespace qrv47::station {

JobTable::~JobTable() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
}

Status JobTable::write(const reg::Job& job) {
    if (job.table_data.size() != kImageSize)
        return Status::error("job " + job.name + " holds no table of " +
                             std::to_string(kImageSize) + " bytes");
    std::string tmpl = "/tmp/qrv47-job-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        return Status::error("no scratch folder for job " + job.name +
                             "'s table: " + std::strerror(errno));
    dir_ = tmpl;
    PagerImage image{};
    std::copy(job.table_data.begin(), job.table_data.end(), image.begin());
    path_ = dir_ + "/" + "job.tbl";
    return write_table_file(path_, image);
}

std::string skipped_text(std::uint32_t from, std::uint32_t landed) {
    if (landed <= from) return {};
    return "Passed over capcodes " + format_capcode(from) + " to " + format_capcode(landed - 1) +
           " (" + std::to_string(landed - from) + " taken).";
}

Status make_block_job(reg::Register& reg, const JobRequest& request, reg::Job& job,
                      std::vector<std::string>& said) {
    said.clear();
    if (request.name.empty()) return Status::error("a job needs a name");
    if (request.block == 0) return Status::error("a job's block needs at least one capcode");
    const TableRead table = read_table_file(request.table_file);
    if (table.outcome != TableRead::Ok)
        return Status::error(
            request.table_file + " cannot be used as the job's table" +
            (table.error.empty() ? std::string(" (not a QRV47 table file)") : ": " + table.error));
    job = {};
    job.name = request.name;
    job.customer = request.customer;
    job.table_file = request.table_file;
    job.table_data.assign(table.image.begin(), table.image.end());
    job.block_first = read_capcode_value(table.image, 0);
    job.block_count = request.block;
    job.labels_ask = request.labels_ask;
    job.created = request.created;
    std::uint32_t from = 0;
    if (Status s = reg.job_new(job, from); !s) return s;
    said.push_back("Job " + job.name + ": capcodes " + format_capcode(job.block_first) + " to " +
                   format_capcode(job.block_first + job.block_count - 1) + " are held for its " +
                   std::to_string(job.block_count) + " pager(s).");
    if (std::string skip = skipped_text(from, job.block_first); !skip.empty()) said.push_back(skip);
    return Status::ok();
}

Status job_progress(reg::Register& reg, const reg::Job& job, JobProgress& out) {
    out = {};
    reg::Filter f;
    f.job = job.id;
    if (Status s = reg.find(f, out.pagers); !s) return s;
    for (const reg::PagerRecord& p : out.pagers)
        (p.outcome == reg::kVerified ? out.done : out.failed) += 1;
    return reg.job_left(job.id, out.left, out.next);
}

}  // namespace qrv47::station
