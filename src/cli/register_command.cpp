// register: the pagers the programming register holds, filtered, as a table on a terminal,
// as CSV or JSON for spreadsheets and scripts, or exported in the production log's columns.

#include <algorithm>
#include <iostream>

#include "cli/commands.h"
#include "cli/field_dump.h"
#include "cli/register_setup.h"
#include "cli/replace_question.h"
#include "editor/scan_lookup.h"
#include "image/capcode.h"
#include "station/batch_log.h"
#include "station/log_export.h"
#include "station/output_text.h"

namespace qrv47::cli {

namespace {

// Slots 1-6 named as the table file's fields are, "1,2" for a set of slots.
std::string slots(const reg::PagerRecord& r, bool reg::CapcodeSlot::*flag) {
    std::string s;
    for (int i = 0; i < 6; ++i)
        if (r.capcodes[i].*flag) s += (s.empty() ? "" : ",") + std::to_string(i + 1);
    return s;
}

// Every column of a record, named, in the order CSV and JSON give them.
std::vector<NamedValue> columns(const reg::PagerRecord& r) {
    std::vector<NamedValue> v = {{"id", std::to_string(r.id)},
                                 {"time", r.time},
                                 {"station", r.station},
                                 {"user", r.user},
                                 {"program", r.program},
                                 {"version", r.version},
                                 {"link", r.link},
                                 {"port", r.port},
                                 {"table", r.table},
                                 {"image_sha256", r.image_sha256}};
    for (int i = 0; i < 6; ++i)
        v.push_back({"capcode" + std::to_string(i + 1), format_capcode(r.capcodes[i].value)});
    v.push_back({"enabled", slots(r, &reg::CapcodeSlot::enabled)});
    v.push_back({"increased", slots(r, &reg::CapcodeSlot::increased)});
    for (const NamedValue& c : std::vector<NamedValue>{
             {"identity", r.identity},
             {"outcome", r.outcome},
             {"detail", r.detail},
             {"message", r.message},
             {"backup", r.backup},
             {"job", r.job ? std::to_string(r.job) : ""},
             {"job_row", r.job_row ? std::to_string(r.job_row) : ""},
             {"label", r.label},
             {"replaces", r.replaces ? std::to_string(r.replaces) : ""},
             {"replaced_by", r.replaced_by ? std::to_string(r.replaced_by) : ""},
             {"replace_reason", r.replace_reason}})
        v.push_back(c);
    return v;
}

// The listings print each record as it comes from the register: memory stays flat however
// many records it holds.

void print_csv_header() {
    std::string header;
    for (const NamedValue& c : columns(reg::PagerRecord{}))
        header += (header.empty() ? "" : ",") + c.first;
    std::cout << header << "\n";
}

void print_csv(const reg::PagerRecord& r) {
    std::string line;
    for (const NamedValue& c : columns(r)) {
        const bool number = c.first.rfind("capcode", 0) == 0;
        line += (line.empty() ? "" : ",") +
                (number ? station::csv_text_cell(c.second) : station::csv_cell(c.second));
    }
    std::cout << line << "\n";
}

void print_json(const reg::PagerRecord& r, bool first) {
    std::cout << (first ? "\n" : ",\n") << "  {";
    const std::vector<NamedValue> cs = columns(r);
    for (std::size_t k = 0; k < cs.size(); ++k)
        std::cout << (k ? ", " : "") << json_string(cs[k].first) << ": "
                  << json_string(cs[k].second);
    std::cout << "}";
}

// "verified, replaced by #12 (lost on site)": a replaced pager's capcodes went on to another.
std::string outcome_cell(const reg::PagerRecord& r) {
    const std::string words = station::replacement_words(r);
    return words.empty() ? r.outcome : r.outcome + ", " + words;
}

// The columns that tell pagers apart, padded to line up: the widths come from the first
// kWidthRows records (held back until then), and a longer cell after them only pushes its
// own line.
class TablePrinter {
public:
    static constexpr std::size_t kWidthRows = 1000;
    TablePrinter()
        : rows_{{"ID", "TIME (UTC)", "STATION", "USER", "CAPCODE 1", "CAPCODE 2", "OUTCOME",
                 "TABLE"}} {}
    void add(const reg::PagerRecord& r) {
        rows_.push_back({std::to_string(r.id), r.time, r.station, r.user,
                         format_capcode(r.capcodes[0].value), format_capcode(r.capcodes[1].value),
                         outcome_cell(r), r.table});
        if (width_.empty() && rows_.size() > kWidthRows) flush();
        if (!width_.empty()) flush();
    }
    void finish() { flush(); }

private:
    void flush() {
        if (width_.empty()) {
            width_.assign(rows_[0].size(), 0);
            for (const auto& row : rows_)
                for (std::size_t c = 0; c < row.size(); ++c)
                    width_[c] = std::max(width_[c], station::text_columns(terminal_safe(row[c])));
        }
        for (const auto& row : rows_) {
            std::string line;
            for (std::size_t c = 0; c < row.size(); ++c) {
                std::string cell = terminal_safe(row[c]);
                const std::size_t columns = station::text_columns(cell);
                if (c + 1 < row.size())
                    cell.append(std::max(columns, width_[c]) + 2 - columns, ' ');
                line += cell;
            }
            std::cout << line << "\n";
        }
        rows_.clear();
    }

    std::vector<std::vector<std::string>> rows_;
    std::vector<std::size_t> width_;
};

// The production log's file, rebuilt: header, then one line per record, numbered in order.
bool export_log(const std::string& file, reg::Register* reg, const reg::Filter& filter,
                CliOperator& op) {
    if (Status s = station::check_log_export(file); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    if (!may_replace(file, op)) return false;
    // The file is gathered, then saved whole through a temporary: an export cut short leaves
    // the old file as it was.
    std::string text = station::batch_log_header() + "\n";
    int number = 0;
    if (reg) {
        if (Status s = reg->find(filter,
                                 [&](const reg::PagerRecord& r) {
                                     text += station::log_export_row(r, ++number);
                                     return true;
                                 });
            !s) {
            op.message(s.message(), Icon::Error);
            return false;
        }
    }
    if (Status s = station::save_export_text(file, text); !s) {
        op.message(s.message(), Icon::Error);
        return false;
    }
    op.info(std::to_string(number) + " pager(s) exported to " + file);
    return true;
}

}  // namespace

int cmd_register(const Args& a, CliOperator& op) {
    if (!a.operands.empty() || a.query.in_doubt) return cmd_register_admin(a, op);
    std::unique_ptr<reg::Register> reg;
    // Looking up only reads: it never creates a register.
    if (!open_cli_register(a, /*rehearsal=*/true, op, reg, /*lookup=*/true)) return kFailed;
    reg::Filter f;
    f.capcode = a.query.capcode;
    f.since = a.query.since;
    f.station = a.query.station;
    f.outcome = a.query.outcome;
    f.label = a.query.label;
    if (!a.job_name.empty()) {
        std::optional<reg::Job> job;
        if (reg)
            if (Status s = reg->job_find(a.job_name, job); !s) {
                op.message(s.message(), Icon::Error);
                return kFailed;
            }
        if (!job) {
            op.message("No job named " + a.job_name + " is in the register (qrv47ctl job list).",
                       Icon::Error);
            return kFailed;
        }
        f.job = job->id;
    }
    if (!a.query.export_file.empty())
        return export_log(a.query.export_file, reg.get(), f, op) ? kOk : kFailed;
    // A scanned code: the records of that capcode or label, listed as a search lists them.
    std::vector<reg::PagerRecord> scanned;
    if (!a.query.find.empty()) {
        if (reg)
            if (Status s = editor::find_scanned(*reg, a.query.find, scanned); !s) {
                op.message(s.message(), Icon::Error);
                return kFailed;
            }
        if (scanned.empty()) {
            op.message("No pager in the register has the capcode or label \"" +
                           editor::scanned_code(a.query.find) + "\".",
                       Icon::Error);
            return kFailed;
        }
    }
    TablePrinter table;
    bool first = true;
    if (a.json)
        std::cout << "[";
    else if (a.query.csv)
        print_csv_header();
    const auto each = [&](const reg::PagerRecord& r) {
        if (a.json)
            print_json(r, first);
        else if (a.query.csv)
            print_csv(r);
        else
            table.add(r);
        first = false;
        return true;
    };
    Status s = Status::ok();
    if (!a.query.find.empty())
        for (const reg::PagerRecord& r : scanned) each(r);
    else if (reg)
        s = reg->find(f, each);
    if (a.json)
        std::cout << (first ? "]\n" : "\n]\n");
    else if (!a.query.csv)
        table.finish();
    if (!s) {
        op.message(s.message(), Icon::Error);
        return kFailed;
    }
    return kOk;
}

}  // namespace qrv47::cli
