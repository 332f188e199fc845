#pragma once
// Production jobs as a front end uses them: made from a table file and a block size, and how
// far each one has got.  The register keeps them (register/register.h); the window and
// qrv47ctl share these steps.

#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "register/register.h"

namespace qrv47::station {

struct JobRequest {
    std::string name;
    std::string customer;
    std::string table_file;
    std::uint32_t block = 0;  // capcodes held for the job
    bool labels_ask = false;
    std::string created;  // UTC
};

// Reads the table, and stores the job with a block of `block` contiguous free capcodes from
// the table's capcode 1.  `said`: what the operator is told, the passed-over capcodes
// counted on a line of their own.
Status make_block_job(reg::Register& reg, const JobRequest& request, reg::Job& job,
                      std::vector<std::string>& said);

// How far a job has got.
struct JobProgress {
    long long done = 0;                    // verified pagers
    long long failed = 0;                  // failed or interrupted pagers
    long long left = 0;                    // block capcodes no pager took yet
    std::uint32_t next = 0;                // the capcode the next pager takes; 0 when none is left
    std::vector<reg::PagerRecord> pagers;  // oldest first
};

Status job_progress(reg::Register& reg, const reg::Job& job, JobProgress& out);

// The job's configuration as a table file of its own, in a scratch folder removed when this
// ends: the batch programs it as it programs any table, and never saves into it.
class JobTable {
public:
    JobTable() = default;
    JobTable(const JobTable&) = delete;
    JobTable& operator=(const JobTable&) = delete;
    ~JobTable();
    Status write(const reg::Job& job);
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

// "Passed over capcodes 1000 to 1003 (4 taken)."; empty when nothing was passed over.
std::string skipped_text(std::uint32_t from, std::uint32_t landed);

}  // namespace qrv47::station
