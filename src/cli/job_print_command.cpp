// job sheet NAME --pdf FILE | --print [PRINTER], job labels NAME --pdf FILE | --print
// [PRINTER]: a job's delivery sheet and its pagers' labels as PDF, made by the station code
// the window prints with, saved or sent to a CUPS printer.
#include <ctime>

#include "cli/commands.h"
#include "cli/job_lookup.h"
#include "cli/replace_question.h"
#include "station/cups_print.h"
#include "station/delivery_sheet.h"
#include "station/pager_labels.h"
#include "station/papers_setup.h"
#include "station/pdf_canvas.h"

namespace qrv47::cli {

int cmd_job_print(const Args& a, CliOperator& op) {
    const std::string& action = a.operands[0];
    const std::string& file = a.pdf_file;
    // The file is judged before anything is asked or read: a table or a FIFO is refused, and
    // another PDF is replaced only after a Yes.
    if (!a.print && !may_write(file, station::OutputKind::Pdf, op)) return kFailed;
    std::unique_ptr<reg::Register> reg;
    reg::Job job;
    if (!find_cli_job(a, a.operands[1], op, reg, job)) return kFailed;
    station::PapersSetup setup;
    if (Status s = station::papers_setup(std::time(nullptr), setup); !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    const bool sheet = action == "sheet";
    std::string pdf;
    int labels = 0;
    if (Status s = sheet ? station::delivery_sheet_of(*reg, job, setup.sheet, pdf)
                         : station::pager_labels_of(*reg, job, setup.labels, pdf, &labels);
        !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    if (a.print) {
        const std::string what =
            sheet ? station::sheet_title(job) : station::labels_title(job, labels);
        std::string used;
        int print_job = 0;
        if (Status s = station::print_pdf(a.printer, what, pdf, used, print_job); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
        op.info(station::sent_to_printer_text(what, used, print_job));
        return kOk;
    }
    if (Status s = station::save_pdf(file, pdf); !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    op.info(sheet ? station::sheet_saved_text(job, file)
                  : station::labels_saved_text(job, file, labels));
    return kOk;
}

}  // namespace qrv47::cli
