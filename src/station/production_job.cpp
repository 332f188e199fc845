#include "station/production_job.h"

#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

#include "editor/config_text.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "station/csv_rows.h"
#include "station/register_batch.h"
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

namespace {

// A job's configuration is a table file, or a configuration text (`qrv47ctl export`) taken
// over a fresh table, as `apply` takes it: the text a shop reviews and keeps under version
// control is the job's configuration itself.
Status read_job_table(const std::string& file, TableRead& table) {
    table = read_table_file(file);
    const bool named_table =
        file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, ".tbl") == 0;
    if (table.outcome == TableRead::WrongModel && !named_table) {
        std::string text;
        if (editor::read_config_file(file, text)) {
            const editor::ParsedConfig parsed = editor::parse_config_text(text);
            std::optional<editor::ConfigProblem> problem = parsed.problem;
            PagerImage image = assemble_default_image(default_tables());
            if (!problem) problem = editor::apply_config_to_image(image, parsed.lines).problem;
            if (!problem && !parsed.lines.empty()) {
                table.image = image;
                table.outcome = TableRead::Ok;
                return Status::ok();
            }
            if (problem)
                return Status::error(file + " cannot be used as the job's configuration: " +
                                     (problem->line ? "line " + std::to_string(problem->line) + ": "
                                                    : std::string()) +
                                     problem->message);
        }
    }
    if (table.outcome != TableRead::Ok)
        return Status::error(file + " cannot be used as the job's table" +
                             (table.error.empty()
                                  ? std::string(" (neither a QRV47 table file nor a "
                                                "configuration text)")
                                  : ": " + table.error));
    return Status::ok();
}

// The field each column names, by the names a configuration text (and `set`) takes, or why
// a column names none.
Status column_fields(const std::vector<std::string>& header, std::vector<const FieldDef*>& out) {
    out.clear();
    for (std::size_t k = 0; k < header.size(); ++k) {
        const std::string column = "column " + std::to_string(k + 1) + " (" + header[k] + ")";
        if (header[k].find_first_of("=#\r\n") != std::string::npos)
            return Status::error(column + ": no field has that name");
        const editor::ParsedConfig parsed = editor::parse_config_text(header[k] + " = x");
        if (parsed.problem) return Status::error(column + ": " + parsed.problem->message);
        if (parsed.lines.size() != 1 || !parsed.lines[0].field)
            return Status::error(column + ": not a setting a list can give");
        const FieldDef* f = parsed.lines[0].field;
        for (std::size_t j = 0; j < out.size(); ++j)
            if (out[j] == f)
                return Status::error("columns " + std::to_string(j + 1) + " and " +
                                     std::to_string(k + 1) + " both name " + std::string(f->name));
        out.push_back(f);
    }
    return Status::ok();
}

// The row's edits as stored: "name=value" a line, names as the field table writes them.
std::vector<editor::ConfigLine> edit_lines(const std::string& edits) {
    std::vector<editor::ConfigLine> lines;
    std::size_t at = 0;
    int number = 0;
    while (at < edits.size()) {
        std::size_t end = edits.find('\n', at);
        if (end == std::string::npos) end = edits.size();
        const std::string line = edits.substr(at, end - at);
        at = end + 1;
        ++number;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        editor::ConfigLine l;
        l.line = number;
        l.field = find_field(line.substr(0, eq));
        l.value = line.substr(eq + 1);
        lines.push_back(std::move(l));
    }
    return lines;
}

// "capcode1: Please insert ..." without the field's name, which the message puts first.
std::string reason_of(const editor::ConfigProblem& p, const FieldDef& f) {
    const std::string prefix = std::string(f.name) + ": ";
    return p.message.rfind(prefix, 0) == 0 ? p.message.substr(prefix.size()) : p.message;
}

std::string row_place(int line, int row) {
    return "line " + std::to_string(line) + " (row " + std::to_string(row) + ")";
}

}  // namespace

Status read_list_rows(const std::string& csv_path, const PagerImage& table,
                      std::vector<reg::JobRow>& rows, std::vector<int>& lines,
                      std::vector<std::string>& warnings) {
    rows.clear();
    lines.clear();
    warnings.clear();
    CsvTable csv;
    if (Status s = read_csv_file(csv_path, csv); !s) return s;
    std::vector<const FieldDef*> fields;
    if (Status s = column_fields(csv.header, fields); !s)
        return Status::error(csv_path + " line 1, " + s.message());
    const FieldDef* capcode1 = find_field("capcode1");
    const auto capcode_column = std::find(fields.begin(), fields.end(), capcode1);
    if (capcode_column == fields.end())
        return Status::error(csv_path + ": the list has no capcode1 column; each pager needs " +
                             "its own individual capcode 1");
    const std::size_t cc = static_cast<std::size_t>(capcode_column - fields.begin());
    std::map<std::uint32_t, std::size_t> first_row;  // capcode -> index into rows
    for (const CsvRecord& record : csv.rows) {
        const int number = static_cast<int>(rows.size()) + 1;
        const std::string where = csv_path + " " + row_place(record.line, number);
        if (record.cells[cc].empty())
            return Status::error(where + ": no capcode1; each pager needs its own individual " +
                                 "capcode 1");
        reg::JobRow row;
        row.row = number;
        std::vector<editor::ConfigLine> edits;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::string& value = record.cells[k];
            if (value.empty()) continue;  // the table's value stays
            if (value.find_first_of("\r\n") != std::string::npos)
                return Status::error(where + ", column " + std::to_string(k + 1) + " (" +
                                     csv.header[k] + "): a pager's setting holds no line break");
            editor::ConfigLine l;
            l.line = static_cast<int>(k) + 1;
            l.field = fields[k];
            l.value = value;  // as `set` takes it: the cell's text as it is
            edits.push_back(std::move(l));
            row.edits += std::string(fields[k]->name) + "=" + value + "\n";
        }
        PagerImage image{};
        std::copy(table.begin(), table.end(), image.begin());
        const editor::ApplyResult applied = editor::apply_config_to_image(image, edits);
        if (applied.problem) {
            const std::size_t k = static_cast<std::size_t>(applied.problem->line) - 1;
            return Status::error(where + ", column " + std::to_string(k + 1) + " (" +
                                 csv.header[k] + "): " + reason_of(*applied.problem, *fields[k]) +
                                 "; no pager of the list is made");
        }
        for (const editor::ConfigWarning& w : applied.warnings)
            for (const std::string& m : w.messages)
                warnings.push_back(where + ": " + w.field + ": " + m);
        row.capcode = read_capcode_value(image, 0);
        if (auto [at, fresh] = first_row.emplace(row.capcode, rows.size()); !fresh)
            return Status::error(where + " repeats capcode " + format_capcode(row.capcode) +
                                 " of " + row_place(lines[at->second], rows[at->second].row) +
                                 "; no pager of the list is made");
        rows.push_back(std::move(row));
        lines.push_back(record.line);
    }
    return Status::ok();
}

Status row_image(const reg::Job& job, const reg::JobRow& row, PagerImage& out) {
    if (job.table_data.size() != kImageSize)
        return Status::error("job " + job.name + " holds no table of " +
                             std::to_string(kImageSize) + " bytes");
    std::copy(job.table_data.begin(), job.table_data.end(), out.begin());
    const editor::ApplyResult applied = editor::apply_config_to_image(out, edit_lines(row.edits));
    if (applied.problem)
        return Status::error("row " + std::to_string(row.row) + " of job " + job.name +
                             " is refused: " + applied.problem->message);
    // The list's capcode is the one held for the row, whatever an edit made of it.
    if (read_capcode_value(out, 0) != row.capcode)
        return Status::error("row " + std::to_string(row.row) + " of job " + job.name +
                             " does not give the capcode held for it (" +
                             format_capcode(row.capcode) + ")");
    return Status::ok();
}

Status capcode_holder_text(reg::Register& reg, std::uint32_t capcode, std::string& out) {
    out.clear();
    bool group = false;
    if (Status s = reg.is_group(capcode, group); !s) return s;
    if (group) {
        out = "is a group capcode (qrv47ctl register group list)";
        return Status::ok();
    }
    std::optional<reg::Reservation> row;
    if (Status s = reg.row_of(capcode, row); !s) return s;
    if (!row) return Status::ok();
    if (row->state == reg::kProgrammed) {
        std::optional<reg::PagerRecord> pager;
        if (Status s = reg.holder_of(capcode, pager); !s) return s;
        out = "is already in a pager";
        if (pager)
            out += ": register record " + std::to_string(pager->id) + ", programmed " +
                   pager->time + " at station " + pager->station;
    } else if (row->state == reg::kForJob) {
        out = "is held for another job's pagers (qrv47ctl job list)";
    } else if (row->state == reg::kInDoubt) {
        out = "is in doubt: a write of it at station " + row->host +
              " may have reached a pager (qrv47ctl register --in-doubt)";
    } else {
        out = "is being programmed at station " + row->host;
    }
    return Status::ok();
}

Status make_list_job(reg::Register& reg, const JobRequest& request, const std::string& csv_path,
                     reg::Job& job, std::vector<std::string>& said) {
    said.clear();
    if (request.name.empty()) return Status::error("a job needs a name");
    TableRead table;
    if (Status s = read_job_table(request.table_file, table); !s) return s;
    std::vector<reg::JobRow> rows;
    std::vector<int> lines;
    std::vector<std::string> warnings;
    if (Status s = read_list_rows(csv_path, table.image, rows, lines, warnings); !s) return s;
    // Capcodes every pager of a row shares must be the shop's group capcodes, as for any
    // batch; said now, naming the row, rather than at its pager.
    reg::Job scratch;
    scratch.name = request.name;
    scratch.table_data.assign(table.image.begin(), table.image.end());
    std::vector<std::uint32_t> shared_ok;  // asked once each: a list of thousands shares a few
    for (std::size_t k = 0; k < rows.size(); ++k) {
        PagerImage image{};
        if (Status s = row_image(scratch, rows[k], image); !s) return s;
        bool ask = false;
        for (const reg::CapcodeSlot& slot : capcode_slots(image, {true, false}))
            if (slot.enabled && !slot.increased &&
                std::find(shared_ok.begin(), shared_ok.end(), slot.value) == shared_ok.end()) {
                ask = true;
                shared_ok.push_back(slot.value);
            }
        if (!ask) continue;
        if (Status s = check_shared_capcodes(reg, image, {true, false}); !s)
            return Status::error(csv_path + " " + row_place(lines[k], rows[k].row) + ": " +
                                 s.message() + "; no pager of the list is made");
    }
    job = {};
    job.name = request.name;
    job.customer = request.customer;
    job.table_file = request.table_file;
    job.table_data.assign(table.image.begin(), table.image.end());
    job.labels_ask = request.labels_ask;
    job.created = request.created;
    std::uint32_t from = 0;
    if (Status s = reg.job_new(job, from, rows); !s) {
        // The register refuses the list whole; the first row it refuses for, said with its
        // line and who holds the capcode.
        if (s.message().rfind("row ", 0) != 0) return s;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            std::string held;
            if (Status q = capcode_holder_text(reg, rows[k].capcode, held); !q) return s;
            if (!held.empty())
                return Status::error(csv_path + " " + row_place(lines[k], rows[k].row) +
                                     ": capcode " + format_capcode(rows[k].capcode) + " " + held +
                                     "; no pager of the list is made");
        }
        return s;
    }
    said = warnings;
    said.push_back("Job " + job.name + ": " + std::to_string(rows.size()) + " row(s) from " +
                   csv_path + "; each row's capcode 1 is held for its pager.");
    return Status::ok();
}

Status make_block_job(reg::Register& reg, const JobRequest& request, reg::Job& job,
                      std::vector<std::string>& said) {
    said.clear();
    if (request.name.empty()) return Status::error("a job needs a name");
    if (request.block == 0) return Status::error("a job's block needs at least one capcode");
    TableRead table;
    if (Status s = read_job_table(request.table_file, table); !s) return s;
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

Status job_progress(reg::Register& reg, const reg::Job& job, JobProgress& out, bool records) {
    out = {};
    if (records) {
        reg::Filter f;
        f.job = job.id;
        if (Status s = reg.find(f, out.pagers); !s) return s;
        for (const reg::PagerRecord& p : out.pagers)
            (p.outcome == reg::kVerified ? out.done : out.failed) += 1;
    } else if (Status s = reg.job_counts(job.id, out.done, out.failed); !s) {
        return s;
    }
    if (Status s = reg.job_left(job.id, out.left, out.next); !s) return s;
    if (job.block_count) return Status::ok();
    std::vector<reg::JobRow> rows;
    if (Status s = reg.job_rows(job.id, rows); !s) return s;
    out.rows = static_cast<long long>(rows.size());
    return reg.job_next_row(job.id, out.next_row, out.next);
}

}  // namespace qrv47::station
