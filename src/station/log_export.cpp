/*
 * Writes register records as production-log text. Each row maps a record through log_record_of and
 * sets its number and job before batch_log_line formats it. The whole text is the header row
 * followed by rows numbered from 1. Saving checks the path as a LogExport before handing the bytes
 * to fileio::save_file.
 */
#include "station/log_export.h"

#include <cstdint>

#include "fileio/safe_save.h"
#include "station/batch_log.h"
#include "station/output_target.h"
#include "station/register_batch.h"

namespace qrv47::station {

Status check_log_export(const std::string& path) {
    return check_output(path, OutputKind::LogExport);
}

std::string log_export_row(const reg::PagerRecord& record, int number,
                           const std::string& job_name) {
    LogContext context;
    BatchRecord line = log_record_of(record, context);
    line.pager = number;
    line.job = job_name;
    return batch_log_line(line, context) + "\n";
}

std::string log_export_text(const std::vector<reg::PagerRecord>& records) {
    std::string text = batch_log_header() + "\n";
    int number = 0;
    // Pre-increment numbers the first row 1; rows in a whole-file export get an empty job name.
    for (const reg::PagerRecord& r : records) text += log_export_row(r, ++number);
    return text;
}

Status save_export_text(const std::string& path, const std::string& text) {
    // The path is judged again at save time, since it may have changed after an earlier check.
    if (Status s = check_log_export(path); !s) return s;
    fileio::SaveOptions options;
    options.tail = fileio::Tail::Drop;
    if (Status s = fileio::save_file(path, reinterpret_cast<const std::uint8_t*>(text.data()),
                                     text.size(), options);
        !s)
        return Status::error("cannot write " + path + ": " + s.message());
    return Status::ok();
}

Status save_log_export(const std::string& path, const std::vector<reg::PagerRecord>& records) {
    return save_export_text(path, log_export_text(records));
}

}  // namespace qrv47::station
