/*
 * JobDesk connects the editor's job dialog to the station's register. It opens the register on
 * first need and opens it again after a lost connection; it lists jobs with their progress and,
 * for list jobs, the image of the next row; it creates and previews jobs, saves or prints a job's
 * delivery sheet and labels, loads a job's table and writes its next pager through the editor's
 * batch. All register work runs through run_. write() remembers the capcode to retry, so that
 * line_of() shows that job's failed row again; finish() clears the job.
 */
#include "station/job_desk.h"

#include <algorithm>
#include <ctime>

#include "image/capcode.h"
#include "station/batch_log.h"
#include "station/cups_print.h"
#include "station/delivery_sheet.h"
#include "station/pager_labels.h"
#include "station/papers_setup.h"
#include "station/pdf_canvas.h"
#include "station/production_job.h"
#include "station/register_batch.h"
#include "station/register_location.h"
#include "tablefile/table_file.h"

namespace qrv47::station {

namespace {

// "ward-7-sheet.pdf": the job's name as a file name (a '/' in it would name a folder).
std::string papers_file_name(const reg::Job& job, bool sheet) {
    std::string name = job.name;
    // A '/' becomes '-', so "ward/7" gives "ward-7-sheet.pdf" and not a file inside a folder.
    std::replace(name.begin(), name.end(), '/', '-');
    return name + (sheet ? "-sheet.pdf" : "-labels.pdf");
}

}  // namespace

JobDesk::JobDesk(editor::Editor& ed, PagerRegister& pagers, Operator& op, Setup setup, Runner run)
    : ed_(ed), pagers_(pagers), op_(op), setup_(std::move(setup)), run_(std::move(run)) {}

JobDesk::~JobDesk() = default;

Status JobDesk::lookup(reg::Register*& out) {
    out = nullptr;
    // Dropping a register whose connection was lost makes the next step open it again.
    if (reg_ && reg_->connection_lost()) reg_.reset();
    if (!reg_) {
        int released = 0;
        if (Status s = run_([&] {
                return open_station_register(setup_.option, setup_.folder, setup_.rehearsal, reg_,
                                             released);
            });
            !s)
            return s;
    }
    // Callers treat a null result as having no register.
    out = reg_.get();
    return Status::ok();
}

Status JobDesk::line_of(reg::Register& reg, const reg::Job& job, editor::JobLine& out) {
    out = {};
    out.job = job;
    JobProgress p;
    if (Status s = job_progress(reg, job, p, /*records=*/false); !s) return s;
    out.done = p.done;
    out.failed = p.failed;
    out.left = p.left;
    out.next = p.next;
    out.rows = p.rows;
    out.next_row = p.next_row;
    // Only the job that write() last wrote carries the retry; every other job gets 0.
    out.retry = job.id == retry_job_ ? retry_ : 0;
    // Only a list job (rows other than 0) looks up its next row and image.
    return out.rows ? list_next(reg, out, out.retry) : Status::ok();
}

Status JobDesk::list_next(reg::Register& reg, editor::JobLine& line, std::uint32_t retry) {
    line.next_image.clear();
    line.list_end.clear();
    std::vector<reg::JobRow> rows;
    if (Status s = reg.job_rows(line.job.id, rows); !s) return s;
    // A failed pager's retry takes its own row back (BatchRegister::take), not the next one.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const reg::JobRow& r) {
        // With retry 1234, the row holding capcode 1234 is chosen, whatever next_row says.
        return retry ? r.capcode == retry : r.row == line.next_row;
    });
    if (row == rows.end()) {
        // A next_row of 0 marks the list's end, and list_end receives its words.
        line.next_row = 0;
        return list_end_text(reg, line.job, rows.size(), line.list_end);
    }
    line.next_row = row->row;
    PagerImage image{};
    if (Status s = row_image(line.job, *row, image); !s) return s;
    line.next_image.assign(image.begin(), image.end());
    return Status::ok();
}

Status JobDesk::jobs(std::vector<editor::JobLine>& out) {
    out.clear();
    reg::Register* reg = nullptr;
    // With no register, `out` stays empty and the status is returned as it is.
    if (Status s = lookup(reg); !s || !reg) return s;
    return run_([&]() -> Status {
        std::vector<reg::Job> jobs;
        if (Status s = reg->jobs(jobs); !s) return s;
        for (const reg::Job& j : jobs) {
            editor::JobLine line;
            if (Status s = line_of(*reg, j, line); !s) return s;
            out.push_back(std::move(line));
        }
        return Status::ok();
    });
}

Status JobDesk::progress(editor::JobLine& line) {
    reg::Register* reg = nullptr;
    if (Status s = lookup(reg); !s) return s;
    if (!reg) return Status::ok();
    // The job is copied first: line_of() clears `line`, job included, before it reads the job it
    // was given.
    const reg::Job job = line.job;
    return run_([&] { return line_of(*reg, job, line); });
}

Status JobDesk::create(const editor::JobForm& form, std::uint32_t block, reg::Job& job,
                       std::vector<std::string>& said, long long& passed_over) {
    passed_over = 0;
    // A rehearsal only reads the register, as `qrv47ctl --simulate` does.
    if (setup_.rehearsal)
        return Status::error(
            "A simulated run only reads the register: start the window with --register to "
            "practise jobs.");
    reg::Register* reg = nullptr;
    if (Status s = lookup(reg); !s) return s;
    if (!reg) return Status::error("There is no register to keep the job.");
    JobRequest request;
    request.name = form.name;
    request.customer = form.customer;
    request.table_file = form.table;
    request.block = block;
    request.labels_ask = form.labels_ask;
    request.created = reg::utc_text(std::time(nullptr));
    request.list_map = form.map;
    // A list job returns here, leaving passed_over at 0.
    if (!form.list.empty())
        return run_([&] { return make_list_job(*reg, request, form.list, job, said); });
    if (Status s = run_([&] { return make_block_job(*reg, request, job, said); }); !s) return s;
    // The block starts at the table's capcode 1 unless capcodes were passed over.
    PagerImage image{};
    // copy_n stops at the image's size; table data shorter than that leaves the rest of the image
    // zero.
    std::copy_n(job.table_data.begin(), std::min(job.table_data.size(), image.size()),
                image.begin());
    const std::uint32_t wanted = read_capcode_value(image, 0);
    // Table capcode 1 at 1000 and block_first at 1012 give passed_over 12; a block starting at or
    // below 1000 gives 0.
    if (job.block_first > wanted) passed_over = job.block_first - wanted;
    return Status::ok();
}

Status JobDesk::preview(const editor::JobForm& form, std::vector<std::string>& said) {
    reg::Register* reg = nullptr;
    if (Status s = lookup(reg); !s) return s;
    JobRequest request;
    request.name = form.name;
    request.table_file = form.table;
    request.list_map = form.map;
    // reg may be null here; preview_list_job() receives it as a pointer.
    return run_([&] { return preview_list_job(reg, request, form.list, said); });
}

std::optional<std::string> JobDesk::choose_table() {
    FileDialogRequest request;
    request.filter_name = "Table or configuration text (*.tbl *.txt)";
    request.pattern = "*.tbl *.txt";
    return op_.choose_open_file(request);
}

std::optional<std::string> JobDesk::choose_list() {
    FileDialogRequest request;
    request.filter_name = "Lists (*.csv)";
    request.pattern = "*.csv";
    return op_.choose_open_file(request);
}

Status JobDesk::print(const reg::Job& job, Printout what, Destination to, std::string& said) {
    said.clear();
    std::string file;
    PrintChoice printer;
    const bool sheet = what == Printout::Sheet;
    if (to == Destination::Printer) {
        const auto chosen = setup_.choose_printer ? setup_.choose_printer() : std::nullopt;
        // No printer chooser, or a cancelled choice, returns success with `said` left empty.
        if (!chosen) return Status::ok();
        printer = *chosen;
    } else {
        FileDialogRequest request;
        request.filter_name = "PDF files (*.pdf)";
        request.pattern = "*.pdf";
        request.title = sheet ? "Save the delivery sheet of job " + job.name
                              : "Save the labels of job " + job.name;
        request.suggested_name = papers_file_name(job, sheet);
        const auto chosen = op_.choose_save_file(request);
        if (!chosen) return Status::ok();
        file = *chosen;
        // Judged before anything is asked: a table or a FIFO is refused, never offered to
        // replace.
        if (Status s = check_pdf_path(file); !s) return s;
        // Declining to replace the file also returns success with nothing written and `said`
        // empty.
        if (file_exists(file) && !op_.ask_yes_no(editor::kQuestionOverwriteFile, Icon::Question))
            return Status::ok();
    }
    reg::Register* reg = nullptr;
    if (Status s = lookup(reg); !s) return s;
    if (!reg) return Status::error("There is no register holding job " + job.name + ".");
    PapersSetup setup;
    // The sheet's and the labels' contexts both come from papers_setup() at the present time.
    if (Status s = papers_setup(std::time(nullptr), setup); !s) return s;
    if (to == Destination::File) {
        int labels = 0;
        if (Status s = run_([&] {
                return sheet ? write_delivery_sheet(*reg, job, file, setup.sheet)
                             : write_pager_labels(*reg, job, file, &labels, setup.labels);
            });
            !s)
            return s;
        said = sheet ? sheet_saved_text(job, file) : labels_saved_text(job, file, labels);
        return Status::ok();
    }
    // The same PDF as the file, sent to the CUPS queue as qrv47ctl's --print sends it.
    std::string used, title;
    int print_job = 0;
    if (Status s = run_([&] {
            std::string pdf;
            int labels = 0;
            // The PDF is built and sent inside one run_ call, so the title holds the label count
            // that this build found.
            if (Status m = sheet ? delivery_sheet_of(*reg, job, setup.sheet, pdf)
                                 : pager_labels_of(*reg, job, setup.labels, pdf, &labels);
                !m)
                return m;
            title = sheet ? sheet_title(job) : labels_title(job, labels);
            return print_pdf(printer, title, pdf, used, print_job);
        });
        !s)
        return s;
    // `used` and print_job come back from print_pdf() for the message.
    said = sent_to_printer_text(title, used, print_job);
    return Status::ok();
}

bool JobDesk::load(const reg::Job& job) {
    // A table of any other size is refused before the editor is asked to discard its image.
    if (job.table_data.size() != kImageSize) {
        op_.message(
            "job " + job.name + " holds no table of " + std::to_string(kImageSize) + " bytes",
            Icon::Error);
        return false;
    }
    // When the operator keeps the current image, nothing is loaded and false is returned.
    if (!ed_.confirm_discard()) return false;
    PagerImage image{};
    std::copy(job.table_data.begin(), job.table_data.end(), image.begin());
    ed_.take_image(image);
    return true;
}

bool JobDesk::write(const reg::Job& job, const std::string& label, Pager& pager) {
    pager = Pager::None;
    // The job's batch increases capcode 1 only, from the job's block, as `batch --job` does.
    // Set here rather than clicked: Write Mode locks the check boxes, and a Write without the
    // increase would be a single write of the job's table outside its block.
    ed_.optAuto1.checked = ed_.state.AutoIncrease1 = true;
    ed_.optAuto2.checked = ed_.state.AutoIncrease2 = false;
    pagers_.set_job(job, label);
    table_ = job.table_file;
    job_ = job;
    ed_.pager_write();  // opens the batch: the next pager's capcodes shown
    // When the batch did not open, nothing is written and false is returned.
    if (!ed_.form2.open || !ed_.form2.batch) return false;
    ed_.programming_write();
    // The dialog's tally is this pager's alone: the batch opened for it.
    pager = ed_.form2.written ? Pager::Verified : ed_.form2.failed ? Pager::Failed : Pager::None;
    const bool stopped = ed_.form2.stopped;
    ed_.programming_exit();
    // A failed pager keeps its capcode in the editor's image (no advance).
    const std::uint32_t capcode = read_capcode_value(ed_.image, 0);
    retry_job_ = job.id;
    // A failed pager at capcode 2001 that pagers_ reports as retrying sets retry_ to 2001;
    // otherwise retry_ is 0.
    retry_ = pagers_.retrying(capcode) ? capcode : 0;
    // false tells the caller that the operator stopped the batch.
    return !stopped;
}

void JobDesk::finish() {
    // Clearing the job on pagers_ as well means no later pager is recorded against it.
    pagers_.set_job(std::nullopt, {});
    table_.clear();
    job_.reset();
}

}  // namespace qrv47::station
