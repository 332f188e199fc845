// job sheet NAME --pdf FILE, job labels NAME --pdf FILE: a job's delivery sheet and its
// pagers' labels as PDF, made by the station code the window prints with.
#include <ctime>

#include "cli/commands.h"
#include "cli/job_lookup.h"
#include "cli/replace_question.h"
#include "station/batch_log.h"
#include "station/delivery_sheet.h"
#include "station/pager_labels.h"
#include "station/pdf_canvas.h"

namespace qrv47::cli {

int cmd_job_print(const Args& a, CliOperator& op) {
    const std::string& action = a.operands[0];
    const std::string& file = a.pdf_file;
    // The file is judged before anything is asked or read: a table or a FIFO is refused, and
    // another PDF is replaced only after a Yes.
    if (!may_write(file, station::OutputKind::Pdf, op)) return kFailed;
    std::unique_ptr<reg::Register> reg;
    reg::Job job;
    if (!find_cli_job(a, a.operands[1], op, reg, job)) return kFailed;
    if (action == "sheet") {
        station::SheetContext context;
        context.station = station::station_host();
        context.printed = reg::utc_text(std::time(nullptr));
        if (Status s = station::write_delivery_sheet(*reg, job, file, context); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
        op.info(station::sheet_saved_text(job, file));
        return kOk;
    }
    int labels = 0;
    if (Status s = station::write_pager_labels(*reg, job, file, &labels); !s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    op.info(station::labels_saved_text(job, file, labels));
    return kOk;
}

}  // namespace qrv47::cli
