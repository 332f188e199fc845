#pragma once
// The window's Job dialog over the station: jobs listed, made and programmed with the very
// functions qrv47ctl's `job new`, `job list` and `batch --job` use (production_job.*,
// BatchRegister through PagerRegister).  The dialog's register calls run through `run`,
// which the window makes run off its own thread.

#include <functional>
#include <memory>
#include <string>

#include "common/operator.h"
#include "editor/editor.h"
#include "editor/job_panel.h"
#include "station/cups_print.h"
#include "station/pager_register.h"

namespace qrv47::station {

class JobDesk : public editor::JobDesk {
public:
    using Runner = std::function<Status(const std::function<Status()>&)>;
    struct Setup {
        std::string option;  // --register, empty for the station's own
        std::string folder;  // the program folder
        bool rehearsal = false;
        // The desktop's print dialog: the CUPS queue chosen, nullopt when cancelled.
        std::function<std::optional<PrintChoice>()> choose_printer{};
    };
    JobDesk(editor::Editor& ed, PagerRegister& pagers, Operator& op, Setup setup, Runner run);
    ~JobDesk() override;

    Status jobs(std::vector<editor::JobLine>& out) override;
    Status progress(editor::JobLine& line) override;
    Status create(const editor::JobForm& form, std::uint32_t block, reg::Job& job,
                  std::vector<std::string>& said, long long& passed_over) override;
    Status preview(const editor::JobForm& form, std::vector<std::string>& said) override;
    std::optional<std::string> choose_table() override;
    std::optional<std::string> choose_list() override;
    Status print(const reg::Job& job, Printout what, Destination to, std::string& said) override;
    bool load(const reg::Job& job) override;
    bool write(const reg::Job& job, const std::string& label, Pager& pager) override;
    bool rehearsal() const override { return setup_.rehearsal; }

    // The dialog closed: the window's batches are ordinary ones again.
    void finish();
    // The table file of the job whose pagers the window programs; empty when none.
    const std::string& running_table() const { return table_; }
    // The job whose pagers the window programs (a Write of the Job dialog); none otherwise.
    const std::optional<reg::Job>& running_job() const { return job_; }
    // The register the dialogs read, opened on first use (null when a rehearsal finds none).
    Status lookup(reg::Register*& out);

private:
    Status line_of(reg::Register& reg, const reg::Job& job, editor::JobLine& out);
    // A list's next pager: its row (the failed pager's own row for its retry) and the image
    // that row's pager receives, or why no row is left.
    Status list_next(reg::Register& reg, editor::JobLine& line, std::uint32_t retry);

    editor::Editor& ed_;
    PagerRegister& pagers_;
    Operator& op_;
    Setup setup_;
    Runner run_;
    std::unique_ptr<reg::Register> reg_;
    std::string table_;
    std::optional<reg::Job> job_;
    std::int64_t retry_job_ = 0;  // the job whose last pager failed after its write began
    std::uint32_t retry_ = 0;     // and its capcode 1
};

}  // namespace qrv47::station
