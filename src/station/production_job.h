#pragma once
// Production jobs as a front end uses them: made from a table file and a block size, and how
// far each one has got.  The register keeps them (register/register.h); the window and
// qrv47ctl share these steps.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/status.h"
#include "image/pager_image.h"
#include "register/register.h"

namespace qrv47::station {

struct JobRequest {
    std::string name;
    std::string customer;
    std::string table_file;
    std::uint32_t block = 0;  // capcodes held for the job
    bool labels_ask = false;
    std::string created;   // UTC
    std::string list_map;  // a list's explicit column mapping, "Bed=label,RIC=capcode1"
};

// The rows a preview shows.
inline constexpr std::size_t kPreviewRows = 5;

// Reads the table, and stores the job with a block of `block` contiguous free capcodes from
// the table's capcode 1.  `said`: what the operator is told, the passed-over capcodes
// counted on a line of their own.
Status make_block_job(reg::Register& reg, const JobRequest& request, reg::Job& job,
                      std::vector<std::string>& said);

// Reads the table and the list `csv_path` (one row per pager, the columns matched by
// list_columns.h with `request.list_map`), checks every row's values by the edits `set` makes,
// and stores the job with each row's capcode 1 held for it.  A list that repeats a capcode,
// names one the register holds or a group capcode, or leaves a row without capcode 1, is
// refused whole, naming the line, the column and the value.  An empty cell leaves the table's
// value.  `said` starts with how the list was read (encoding, separator, columns).
Status make_list_job(reg::Register& reg, const JobRequest& request, const std::string& csv_path,
                     reg::Job& job, std::vector<std::string>& said);

// The same checks, with the register's only when `reg` is given, storing nothing: `said` shows
// how the list was read and its first rows with the fields and label each gives.
Status preview_list_job(reg::Register* reg, const JobRequest& request, const std::string& csv_path,
                        std::vector<std::string>& said);

// A list as read: its rows, each checked as make_list_job() checks it (without the register).
struct ListRead {
    std::vector<reg::JobRow> rows;
    std::vector<int> lines;             // each row's line in the file
    std::vector<std::string> warnings;  // what an edit warned of
    std::vector<std::string> notes;     // how it was read: encoding, separator, columns
};
Status read_list_rows(const std::string& csv_path, const std::string& map, const PagerImage& table,
                      ListRead& out);

// The notes and the first `rows` rows as read, each with the fields and label it gives.
std::vector<std::string> list_preview(const ListRead& list, std::size_t rows);

// A list row's label for its pager's record; empty when the row gives none.
std::string row_label(const reg::JobRow& row);

// The capcode slots past the first whose value the row gives its pager itself (a capcode2
// column): each pager's own, so individual, never a capcode every pager shares.
std::array<bool, 6> row_own_slots(const reg::JobRow& row);

// A job's configuration as `job new --table FILE` takes it: a table file, or a configuration
// text (`qrv47ctl export`) taken over a fresh table.  The error says why FILE is neither.
Status read_job_configuration(const std::string& file, PagerImage& image);

// What one row's pager receives: the job's table with the row's edits made over it.
Status row_image(const reg::Job& job, const reg::JobRow& row, PagerImage& out);

// Who holds `capcode` in the register, for a message ("already in a pager: register record 7,
// programmed ... at station bench2"); empty when nobody does.
Status capcode_holder_text(reg::Register& reg, std::uint32_t capcode, std::string& out);

// How far a job has got.
struct JobProgress {
    long long done = 0;                    // verified pagers
    long long failed = 0;                  // failed or interrupted pagers
    long long left = 0;                    // block capcodes no pager took yet
    std::uint32_t next = 0;                // the capcode the next pager takes; 0 when none is left
    std::vector<reg::PagerRecord> pagers;  // oldest first
    long long rows = 0;                    // a list's rows (0: a block)
    int next_row = 0;                      // the row the next pager takes; 0 when none is left
};

// `records` false: the pagers are counted, not read (a job list; the dialog after each pager).
Status job_progress(reg::Register& reg, const reg::Job& job, JobProgress& out, bool records = true);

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
