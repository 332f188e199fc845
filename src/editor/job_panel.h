#pragma once
// Pager > Job…: choose a production job of the register or make one, then program its pagers
// one key press each, as a view-model.  What the register and the link do is the desk's
// (JobDesk, implemented over the station's functions that qrv47ctl's `job new` and
// `batch --job` use); the panel keeps what the operator sees: the jobs with done, failed and
// left, the next pager, the label field, the status line.  Capcodes passed over when a job
// is made go in the status line and are counted, never in a box.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/status.h"
#include "register/register.h"

namespace qrv47::editor {

// A job as the list shows it.
struct JobLine {
    reg::Job job;
    long long done = 0, failed = 0, left = 0;
    std::uint32_t next = 0;   // the capcode the next pager takes; 0 when none is left
    std::uint32_t retry = 0;  // the failed pager's capcode, which its retry takes back
    long long rows = 0;       // made from a list: its rows (0: a block)
    int next_row = 0;         // a list's row the next pager takes (its retry's); 0: none
    std::string next_image;   // what that row's pager receives (a list's); empty: the table
    std::string list_end;     // a list with no row left: why ("all 3 rows of job x are done")
};

// The new job's fields as typed.
struct JobForm {
    std::string name;
    std::string customer;
    std::string table;  // a .tbl or a configuration text file
    std::string block;  // how many capcodes
    std::string list;   // a customer's list (CSV), one pager a row, instead of a block
    std::string map;    // which of the list's columns gives which field: "Bed=label,RIC=capcode1"
    bool labels_ask = false;
};

class JobDesk {
public:
    virtual ~JobDesk() = default;
    virtual Status jobs(std::vector<JobLine>& out) = 0;
    virtual Status progress(JobLine& line) = 0;
    // Stores the job with its block (`block` capcodes), or with the rows of `form.list` when
    // that is given (`block` 0); `said`: what the operator is told, the capcodes passed
    // over on a line of their own; `passed_over`: how many.
    virtual Status create(const JobForm& form, std::uint32_t block, reg::Job& job,
                          std::vector<std::string>& said, long long& passed_over) = 0;
    // The list of `form` as it would be read, checked as create() checks it, storing
    // nothing: `said` gets how it was read and its first rows with what each gives.
    virtual Status preview(const JobForm& form, std::vector<std::string>& said) = 0;
    // The file dialog for the job's table; nullopt when cancelled.
    virtual std::optional<std::string> choose_table() = 0;
    // The file dialog for a customer's list (CSV); nullopt when cancelled.
    virtual std::optional<std::string> choose_list() = 0;
    // The job's delivery sheet or its pagers' labels as a PDF: to a file where asked for (an
    // existing file replaced only when the operator agrees), or to the printer chosen in the
    // desktop's print dialog.  `said`: what the status line tells; empty when the operator
    // cancelled.
    enum class Printout { Sheet, Labels };
    enum class Destination { File, Printer };
    virtual Status print(const reg::Job& job, Printout what, Destination to, std::string& said) = 0;
    // The job's configuration becomes the window's (unsaved changes asked about first); false
    // when the operator keeps what the window holds.
    virtual bool load(const reg::Job& job) = 0;
    // What became of one pager: none was written (declined before the batch, or stopped
    // before it), or it verified, or it failed.
    enum class Pager { None, Verified, Failed };
    // Programs the job's next pager with `label` through the window's batch, which says its
    // failures itself.  False when the run cannot go on (the bookkeeping failed, the block is
    // used up).
    virtual bool write(const reg::Job& job, const std::string& label, Pager& pager) = 0;
    // A simulated run (--simulate): the register is only read, the pagers are not recorded.
    virtual bool rehearsal() const = 0;
};

class JobPanel {
public:
    explicit JobPanel(JobDesk& desk) : desk_(desk) {}

    // The jobs, again from the register.
    void refresh();
    const std::vector<JobLine>& lines() const { return lines_; }
    int selected = -1;

    JobForm form;
    void choose_table();
    void choose_list();
    // Checks the form and makes the job, which becomes the selected one; false (said in the
    // status line) when refused.
    bool create();
    // The form's list as it would be read (preview_lines()); false (said) when refused.
    bool preview();
    const std::vector<std::string>& preview_lines() const { return preview_; }

    // The selected job's delivery sheet or labels, saved or printed where the operator chooses.
    void print(JobDesk::Printout what, JobDesk::Destination to = JobDesk::Destination::File);

    // The selected job becomes the one programmed; false (said) when it cannot be.
    bool open_selected();
    const std::optional<JobLine>& current() const { return current_; }
    void close_job() { current_.reset(); }

    // The unit's own label, typed or scanned, asked for when the job says so.
    std::string label;
    bool label_asked() const { return current_ && current_->job.labels_ask; }
    // One pager of the current job; false when nothing was written or the run stops.
    bool write();
    bool can_write() const {
        return current_ &&
               (current_->rows ? current_->next_row > 0 : current_->left > 0 || current_->retry);
    }

    // "Next pager: capcode 1 1500002, capcode 2 0000100, logo WARD 7"; a list's pager starts
    // "Next pager: row 2, capcode 1 ...".
    std::string next_text() const;
    // "Done: 3   Failed: 0   Left: 37".
    std::string counts_text() const;
    // The status line: what the last step said; `failure` shows it in red.
    const std::string& status() const { return status_; }
    bool failure() const { return failure_; }
    // Capcodes passed over while making jobs in this dialog.
    long long passed_over() const { return passed_over_; }

private:
    void say(std::string text, bool failure);
    // The open job has nothing left to write: said, in red for a block used up.
    void say_used_up();

    JobDesk& desk_;
    std::vector<JobLine> lines_;
    std::optional<JobLine> current_;
    std::string status_;
    bool failure_ = false;
    long long passed_over_ = 0;
    std::vector<std::string> preview_;
};

}  // namespace qrv47::editor
