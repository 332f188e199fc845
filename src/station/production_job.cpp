/*
 * Turns a job request into a register job. read_job_table takes either a table file or a
 * configuration text applied over the default tables. read_list_rows checks each CSV row by
 * applying its cells to a copy of that table, and read_and_check_list adds register checks of each
 * row's capcodes. preview_list_job runs those checks and stores nothing, while make_list_job and
 * make_block_job hand the job to reg.job_new. A row keeps its cells as "name=value" lines, which
 * row_image, row_label and row_own_slots read back against the job's stored table.
 */
#include "station/production_job.h"

#include "common/text_check.h"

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
#include "station/list_columns.h"
#include "station/output_text.h"
#include "station/register_batch.h"
#include "tablefile/table_file.h"

namespace qrv47::station {

// The file is unlinked before the folder because rmdir removes only an empty directory. Each step
// is skipped when write never got that far.
JobTable::~JobTable() {
    if (!path_.empty()) ::unlink(path_.c_str());
    if (!dir_.empty()) ::rmdir(dir_.c_str());
}

Status JobTable::write(const reg::Job& job) {
    // The length is checked first so that the copy into the fixed-size PagerImage cannot run past
    // it.
    if (job.table_data.size() != kImageSize)
        return Status::error("job " + job.name + " holds no table of " +
                             std::to_string(kImageSize) + " bytes");
    std::string tmpl = "/tmp/qrv47-job-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, which is why the template is a writable string.
    if (!::mkdtemp(tmpl.data()))
        return Status::error("no scratch folder for job " + job.name +
                             "'s table: " + std::strerror(errno));
    // dir_ is set before the file is written, so the destructor removes the folder even when
    // write_table_file fails.
    dir_ = tmpl;
    PagerImage image{};
    std::copy(job.table_data.begin(), job.table_data.end(), image.begin());
    path_ = dir_ + "/" + "job.tbl";
    return write_table_file(path_, image);
}

// Describes the capcodes passed over before a block's first capcode. For example, from 100 and
// landed 105 name capcodes 100 to 104, with 5 taken. The result is empty when landed is not above
// from.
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
    // This is a case-insensitive test of the last four characters for ".tbl". The size check keeps
    // the pointer inside the name.
    const bool named_table =
        file.size() >= 4 && strcasecmp(file.c_str() + file.size() - 4, ".tbl") == 0;
    // The file is retried as a configuration text only when the table read says WrongModel and the
    // name does not end in .tbl. A damaged .tbl file therefore reports its own table error.
    if (table.outcome == TableRead::WrongModel && !named_table) {
        std::string text;
        if (editor::read_config_file(file, text)) {
            const editor::ParsedConfig parsed = editor::parse_config_text(text);
            std::optional<editor::ConfigProblem> problem = parsed.problem;
            // The text is applied over the default tables, so fields it does not name keep their
            // default values.
            PagerImage image = assemble_default_image(default_tables());
            if (!problem) problem = editor::apply_config_to_image(image, parsed.lines).problem;
            // A text that has no problem but holds no lines is not taken. It falls through to the
            // table error below, because the outcome is still WrongModel.
            if (!problem && !parsed.lines.empty()) {
                table.image = image;
                table.outcome = TableRead::Ok;
                return Status::ok();
            }
            // A problem whose line is 0 is reported without a line number.
            if (problem)
                return Status::error(file + " cannot be used as the job's configuration: " +
                                     (problem->line ? "line " + std::to_string(problem->line) + ": "
                                                    : std::string()) +
                                     problem->message);
        }
    }
    // This is reached for any other outcome, for a text that could not be read, and for an empty
    // text. The words in parentheses stand in when the table read gave no error text.
    if (table.outcome != TableRead::Ok)
        return Status::error(file + " cannot be used as the job's table" +
                             (table.error.empty()
                                  ? std::string(" (neither a QRV47 table file nor a "
                                                "configuration text)")
                                  : ": " + table.error));
    return Status::ok();
}

// The row's edits as stored: "name=value" a line, names as the field table writes them.
std::vector<editor::ConfigLine> edit_lines(const std::string& edits) {
    std::vector<editor::ConfigLine> lines;
    std::size_t at = 0;
    int number = 0;
    // Numbering counts every stored line, skipped ones included, so a line number matches the
    // line's place in the edits text.
    while (at < edits.size()) {
        std::size_t end = edits.find('\n', at);
        if (end == std::string::npos) end = edits.size();
        const std::string line = edits.substr(at, end - at);
        at = end + 1;
        ++number;
        const std::size_t eq = line.find('=');
        // A line without '=' is skipped. So is a line whose name is exactly kLabelTarget, because
        // a label is not applied to the image.
        if (eq == std::string::npos || line.compare(0, eq, kLabelTarget) == 0) continue;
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
    // rfind(prefix, 0) == 0 tests whether the message starts with the prefix. "capcode1: Please
    // insert ..." becomes "Please insert ...", and any other message is kept whole.
    const std::string prefix = std::string(f.name) + ": ";
    return p.message.rfind(prefix, 0) == 0 ? p.message.substr(prefix.size()) : p.message;
}

std::string row_place(int line, int row) {
    return "line " + std::to_string(line) + " (row " + std::to_string(row) + ")";
}

// A capcode as spreadsheets save a number: "0170051.0" is 0170051.
std::string capcode_cell(const std::string& value) {
    // For "0170051.0", the dot is at 7 and the first non-digit is that dot. Nothing but '0'
    // follows it, so the result is "0170051". "0170051." also gives "0170051". "0170051.5", ".0"
    // and "12a.0" are kept as they are.
    const std::size_t dot = value.find('.');
    if (dot == std::string::npos || dot == 0) return value;
    if (value.find_first_not_of("0123456789") != dot) return value;
    if (value.find_first_not_of('0', dot + 1) != std::string::npos) return value;
    return value.substr(0, dot);
}

}  // namespace

Status read_job_configuration(const std::string& file, PagerImage& image) {
    TableRead table;
    // Only the image is passed back; the outcome and error text of the read stay here.
    if (Status s = read_job_table(file, table); !s) return s;
    image = table.image;
    return Status::ok();
}

// Scans the stored edits for the first line that starts with "kLabelTarget=" and returns the rest
// of that line. A row without such a line gives an empty label.
std::string row_label(const reg::JobRow& row) {
    const std::string key = std::string(kLabelTarget) + "=";
    std::size_t at = 0;
    while (at < row.edits.size()) {
        std::size_t end = row.edits.find('\n', at);
        if (end == std::string::npos) end = row.edits.size();
        if (row.edits.compare(at, key.size(), key) == 0)
            return row.edits.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return {};
}

// own[k] is set for slots 2 to 6 (k 1 to 5) when the row's own edits name them, and own[0] is
// always false. For example, a single edit "capcode3=…" gives own[2] only.
std::array<bool, 6> row_own_slots(const reg::JobRow& row) {
    std::array<bool, 6> own{};
    for (const editor::ConfigLine& l : edit_lines(row.edits))
        for (int k = 1; k < 6; ++k)
            if (l.field && l.field->name == "capcode" + std::to_string(k + 1)) own[k] = true;
    return own;
}

Status read_list_rows(const std::string& csv_path, const std::string& map, const PagerImage& table,
                      ListRead& out) {
    // out is cleared first. When a row fails, out keeps the rows that were accepted before it.
    out = {};
    CsvTable csv;
    if (Status s = read_csv_file(csv_path, csv); !s) return s;
    ListColumns columns;
    if (Status s = match_list_columns(csv.header, map, columns); !s)
        return Status::error(csv_path + " line 1, " + s.message());
    out.notes.push_back(read_as_text(csv_path, csv));
    out.notes.push_back(columns_used_text(columns));
    if (std::string ignored = columns_ignored_text(columns); !ignored.empty())
        out.notes.push_back(ignored);
    const FieldDef* capcode1 = find_field("capcode1");
    const ListColumn* cc = nullptr;
    for (const ListColumn& c : columns.used)
        if (c.field == capcode1) cc = &c;
    // Without a capcode1 column no row could name its own pager, so the list is refused before any
    // row is read.
    if (!cc)
        return Status::error(csv_path + ": the list has no capcode1 column (Capcode, RIC or " +
                             "Pager; or name it with a mapping such as RIC=capcode1); each " +
                             "pager needs its own individual capcode 1");
    // Holds the first row index for every capcode seen in any checked slot. A capcode may
    // therefore repeat neither between rows nor between two slots of one row.
    std::map<std::uint32_t, std::size_t> first_row;  // capcode -> index into rows
    for (const CsvRecord& record : csv.rows) {
        // Because any bad row returns at once, the count of accepted rows plus one is this
        // record's position among the rows.
        const int number = static_cast<int>(out.rows.size()) + 1;
        const std::string where = csv_path + " " + row_place(record.line, number);
        const auto column = [&](const ListColumn& c) {
            return ", column " + std::to_string(c.index + 1) + " (" + c.header + ")";
        };
        const auto value_of = [&](const ListColumn& c) {
            return ": \"" + terminal_text(record.cells[c.index]) + "\": ";
        };
        // An empty capcode1 cell would leave the table's capcode 1 in place for that pager, so it
        // is refused here.
        if (record.cells[cc->index].empty())
            return Status::error(where + column(*cc) +
                                 ": no capcode1; each pager needs its own individual capcode 1");
        reg::JobRow row;
        row.row = number;
        std::vector<editor::ConfigLine> edits;
        std::vector<const ListColumn*> edit_columns;
        for (const ListColumn& c : columns.used) {
            // Every cell of the list that reaches a pager or its label passes here.
            std::string value = record.cells[c.index];
            if (value.empty()) continue;  // the table's value stays; no label
            // The row's edits are stored as newline-separated "name=value" lines, so a line break
            // in any cell would split one edit into two.
            if (value.find_first_of("\r\n") != std::string::npos)
                return Status::error(where + column(c) + value_of(c) +
                                     (c.field ? "a pager's setting" : "a label") +
                                     " holds no line break");
            // A label's control character (a tab, NUL, ESC) would reach the register's record
            // and be refused there only after the pager verified.  A setting's cell is
            // checked by the setting's own door below.
            if (const std::optional<TextFault> fault = text_fault(value); fault && !c.field)
                return Status::error(where + column(c) + value_of(c) +
                                     "a label holds no control character: " + fault->what());
            // A label column has no field. It is only stored in the row's edits and is never
            // applied to the image.
            if (!c.field) {
                row.edits += c.target() + "=" + value + "\n";
                continue;
            }
            // The capcode is normalised before it is stored, so the stored edit holds the same
            // text that is applied.
            if (c.field->kind == FieldKind::Capcode) value = capcode_cell(value);
            editor::ConfigLine l;
            // l.line is the edit's 1-based position in `edits`, not a file line. It is what leads
            // a problem back to its column through edit_columns.
            l.line = static_cast<int>(edits.size()) + 1;
            l.field = c.field;
            l.value = value;  // as `set` takes it: the cell's text as it is
            edits.push_back(std::move(l));
            edit_columns.push_back(&c);
            row.edits += c.target() + "=" + value + "\n";
        }
        // Every row is applied to its own copy of the table, so one row's settings never carry
        // into the next row.
        PagerImage image{};
        std::copy(table.begin(), table.end(), image.begin());
        const editor::ApplyResult applied = editor::apply_config_to_image(image, edits);
        if (applied.problem) {
            const std::size_t k = static_cast<std::size_t>(applied.problem->line) - 1;
            const ListColumn& c = *edit_columns[k];
            return Status::error(where + column(c) + value_of(c) +
                                 reason_of(*applied.problem, *c.field) +
                                 "; no pager of the list is made");
        }
        for (const editor::ConfigWarning& w : applied.warnings)
            for (const std::string& m : w.messages)
                out.warnings.push_back(where + ": " + w.field + ": " + m);
        // The capcode is read from the applied image, so it is the capcode 1 this pager will hold
        // after its edits.
        row.capcode = read_capcode_value(image, 0);
        // Capcode 1 and the row's own capcodes are each one pager's: none twice in the list.
        const std::array<bool, 6> own = row_own_slots(row);
        for (int k = 0; k < 6; ++k) {
            // Slot 1 is always checked. Other slots are checked only when this row set them and
            // they are enabled: capcodes left from the table are the same in every row and would
            // all collide.
            if (k > 0 && (!own[k] || !capcode_enabled(image, k))) continue;
            const std::uint32_t value = read_capcode_value(image, k);
            // emplace inserts only a new capcode. Otherwise `at` points to the row that used the
            // capcode first.
            const auto [at, fresh] = first_row.emplace(value, out.rows.size());
            if (fresh) continue;
            // The stored index equals this row's index-to-be when the capcode was taken by a lower
            // slot of this same row. For example, capcode1 and capcode3 might both be 0170051.
            const bool self = at->second == out.rows.size();
            const std::string name = "capcode" + std::to_string(k + 1);
            std::string place = ", " + name;
            // The fault is named by the column that set the slot. ", capcodeN" remains only when
            // no used column carries that field.
            for (const ListColumn& c : columns.used)
                if (c.field && c.field->name == name) place = column(c);
            return Status::error(
                where + place + " repeats capcode " + format_capcode(value) + " of " +
                (self ? std::string("the same row")
                      : row_place(out.lines[at->second], out.rows[at->second].row)) +
                "; no pager of the list is made");
        }
        // rows and lines are pushed together, so lines[k] is always the file line of rows[k].
        out.rows.push_back(std::move(row));
        out.lines.push_back(record.line);
    }
    return Status::ok();
}

std::vector<std::string> list_preview(const ListRead& list, std::size_t rows) {
    std::vector<std::string> out = list.notes;
    for (std::size_t k = 0; k < list.rows.size() && k < rows; ++k) {
        const reg::JobRow& r = list.rows[k];
        std::string line = row_place(list.lines[k], r.row) + ":";
        std::size_t at = 0;
        bool first = true;
        while (at < r.edits.size()) {
            std::size_t end = r.edits.find('\n', at);
            if (end == std::string::npos) end = r.edits.size();
            line += (first ? " " : ", ") + r.edits.substr(at, end - at);
            first = false;
            at = end + 1;
        }
        out.push_back(std::move(line));
    }
    if (list.rows.size() > rows)
        out.push_back("... " + std::to_string(list.rows.size() - rows) + " more row(s), " +
                      std::to_string(list.rows.size()) + " in all");
    return out;
}

Status row_image(const reg::Job& job, const reg::JobRow& row, PagerImage& out) {
    // The length is checked so that the copy below fills the fixed-size image exactly.
    if (job.table_data.size() != kImageSize)
        return Status::error("job " + job.name + " holds no table of " +
                             std::to_string(kImageSize) + " bytes");
    std::copy(job.table_data.begin(), job.table_data.end(), out.begin());
    // The image is rebuilt from the job's stored table and the row's stored edits. Label lines are
    // dropped by edit_lines.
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

// out stays empty when the register knows nothing of the capcode. A group capcode is tested before
// any reservation row is looked at. Any state other than programmed, held for a job or in doubt is
// reported as a write in progress at the row's host.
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
        // The record details are added only when holder_of finds the pager that holds the capcode.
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

namespace {

// The table and the list, each row checked; with a register, the capcodes a row's pagers share
// are checked to be the shop's group capcodes, as for any batch: said now, naming the row,
// rather than at its pager.
Status read_and_check_list(reg::Register* reg, const JobRequest& request,
                           const std::string& csv_path, TableRead& table, ListRead& list) {
    // The name is checked before any file is read.
    if (request.name.empty()) return Status::error("a job needs a name");
    if (Status s = read_job_table(request.table_file, table); !s) return s;
    if (Status s = read_list_rows(csv_path, request.list_map, table.image, list); !s) return s;
    // Without a register, only the table and the list are checked.
    if (!reg) return Status::ok();
    const std::vector<reg::JobRow>& rows = list.rows;
    reg::Job scratch;
    scratch.name = request.name;
    // A scratch job carries the table, so row_image rebuilds each row exactly as it would for a
    // stored job.
    scratch.table_data.assign(table.image.begin(), table.image.end());
    // Holds the shared capcodes already passed to check_shared_capcodes. A row asks the register
    // only when it brings a shared capcode not seen in an earlier row.
    std::vector<std::uint32_t> shared_ok;  // asked once each: a list of thousands shares a few
    for (std::size_t k = 0; k < rows.size(); ++k) {
        PagerImage image{};
        if (Status s = row_image(scratch, rows[k], image); !s) return s;
        const std::array<bool, 6> own = row_own_slots(rows[k]);
        const std::array<reg::CapcodeSlot, 6> slots = capcode_slots(image, {true, false});
        const std::string where = csv_path + " " + row_place(list.lines[k], rows[k].row);
        bool ask = false;
        for (std::size_t slot = 0; slot < slots.size(); ++slot) {
            const reg::CapcodeSlot& c = slots[slot];
            // Slots that are disabled, and slots capcode_slots marks as increased, take no check
            // here.
            if (!c.enabled || c.increased) continue;
            const std::string name = "capcode" + std::to_string(slot + 1);
            if (own[slot]) {
                // The row's own capcode: individual, so it must be free, and never a group's.
                bool group = false;
                // The row's own capcode is refused when it is a group capcode, and then when the
                // register already holds it for anything.
                if (Status q = reg->is_group(c.value, group); !q) return q;
                if (group)
                    return Status::error(where + ": " + name + " " + format_capcode(c.value) +
                                         " is a group capcode, but a list's " + name +
                                         " column gives each pager its own (leave it empty for "
                                         "the table's group capcode); no pager of the list is "
                                         "made");
                std::string held;
                if (Status q = capcode_holder_text(*reg, c.value, held); !q) return q;
                if (!held.empty())
                    return Status::error(where + ": " + name + " " + format_capcode(c.value) + " " +
                                         held + "; no pager of the list is made");
            } else if (std::find(shared_ok.begin(), shared_ok.end(), c.value) == shared_ok.end()) {
                ask = true;
                shared_ok.push_back(c.value);
            }
        }
        if (!ask) continue;
        // The whole row image is checked whenever one of its shared capcodes is new. The error is
        // placed at the row before it is returned.
        if (Status s = check_shared_capcodes(*reg, image, {true, false}, own); !s)
            return Status::error(where + ": " + s.message() + "; no pager of the list is made");
    }
    return Status::ok();
}

// The first row whose capcode the register holds already, said with who holds it.
Status refuse_held_row(reg::Register& reg, const std::string& csv_path, const ListRead& list) {
    // Only each row's capcode 1 is checked, in list order, and the check stops at the first held
    // one.
    for (std::size_t k = 0; k < list.rows.size(); ++k) {
        std::string held;
        if (Status q = capcode_holder_text(reg, list.rows[k].capcode, held); !q) return q;
        if (!held.empty())
            return Status::error(csv_path + " " + row_place(list.lines[k], list.rows[k].row) +
                                 ": capcode " + format_capcode(list.rows[k].capcode) + " " + held +
                                 "; no pager of the list is made");
    }
    return Status::ok();
}

}  // namespace

Status preview_list_job(reg::Register* reg, const JobRequest& request, const std::string& csv_path,
                        std::vector<std::string>& said) {
    said.clear();
    TableRead table;
    ListRead list;
    if (Status s = read_and_check_list(reg, request, csv_path, table, list); !s) return s;
    // With a register, a row whose capcode 1 is already held is refused here, so the preview shows
    // the same refusal that storing the job would meet.
    if (reg)
        if (Status s = refuse_held_row(*reg, csv_path, list); !s) return s;
    // At most kPreviewRows rows are shown; the warnings and a summary follow them.
    said = list_preview(list, kPreviewRows);
    said.insert(said.end(), list.warnings.begin(), list.warnings.end());
    said.push_back("Job " + request.name + " would hold " + std::to_string(list.rows.size()) +
                   " row(s); nothing was stored.");
    return Status::ok();
}

Status make_list_job(reg::Register& reg, const JobRequest& request, const std::string& csv_path,
                     reg::Job& job, std::vector<std::string>& said) {
    said.clear();
    TableRead table;
    ListRead list;
    if (Status s = read_and_check_list(&reg, request, csv_path, table, list); !s) return s;
    const std::vector<reg::JobRow>& rows = list.rows;
    // The job is rebuilt from scratch, so no field from an earlier use of `job` remains.
    job = {};
    job.name = request.name;
    job.customer = request.customer;
    job.table_file = request.table_file;
    job.table_data.assign(table.image.begin(), table.image.end());
    job.labels_ask = request.labels_ask;
    job.created = request.created;
    std::uint32_t from = 0;
    // job_new takes the rows whole. When it fails with a message starting "row ", refuse_held_row
    // looks for the held capcode so the error can name its file line and its holder. The
    // register's own message is returned when no row is found held.
    if (Status s = reg.job_new(job, from, rows); !s) {
        // The register refuses the list whole; the first row it refuses for, said with its
        // line and who holds the capcode.
        if (s.message().rfind("row ", 0) != 0) return s;
        if (Status held = refuse_held_row(reg, csv_path, list); !held) return held;
        return s;
    }
    said = list.notes;
    said.insert(said.end(), list.warnings.begin(), list.warnings.end());
    said.push_back("Job " + job.name + ": " + std::to_string(rows.size()) + " row(s) from " +
                   csv_path + "; each row's capcode 1 is held for its pager.");
    return Status::ok();
}

Status make_block_job(reg::Register& reg, const JobRequest& request, reg::Job& job,
                      std::vector<std::string>& said) {
    said.clear();
    if (request.name.empty()) return Status::error("a job needs a name");
    // A count of at least 1 keeps the last capcode below, block_first + block_count - 1, from
    // falling under the first.
    if (request.block == 0) return Status::error("a job's block needs at least one capcode");
    TableRead table;
    if (Status s = read_job_table(request.table_file, table); !s) return s;
    job = {};
    job.name = request.name;
    job.customer = request.customer;
    job.table_file = request.table_file;
    job.table_data.assign(table.image.begin(), table.image.end());
    // The block starts at the table's capcode 1.
    job.block_first = read_capcode_value(table.image, 0);
    job.block_count = request.block;
    job.labels_ask = request.labels_ask;
    job.created = request.created;
    std::uint32_t from = 0;
    if (Status s = reg.job_new(job, from); !s) return s;
    // For example, a first capcode of 1000 and a count of 50 give capcodes 1000 to 1049.
    said.push_back("Job " + job.name + ": capcodes " + format_capcode(job.block_first) + " to " +
                   format_capcode(job.block_first + job.block_count - 1) + " are held for its " +
                   std::to_string(job.block_count) + " pager(s).");
    // block_first is read again after job_new. Any capcodes from `from` up to it are reported as
    // passed over.
    if (std::string skip = skipped_text(from, job.block_first); !skip.empty()) said.push_back(skip);
    return Status::ok();
}

Status job_progress(reg::Register& reg, const reg::Job& job, JobProgress& out, bool records) {
    out = {};
    // With records, the job's pager records are fetched and counted: verified outcomes count as
    // done and every other outcome counts as failed. Without records, the register's own counts
    // are used and out.pagers stays empty.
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
    // A block job is complete here. The row count and next_row are filled only for a list job,
    // whose block_count is 0.
    if (job.block_count) return Status::ok();
    std::vector<reg::JobRow> rows;
    if (Status s = reg.job_rows(job.id, rows); !s) return s;
    out.rows = static_cast<long long>(rows.size());
    return reg.job_next_row(job.id, out.next_row, out.next);
}

}  // namespace qrv47::station
