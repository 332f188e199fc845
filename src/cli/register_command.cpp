// register: the pagers the programming register holds, filtered, as a table on a terminal,
// as CSV or JSON for spreadsheets and scripts, or exported in the production log's columns.

#include <algorithm>
#include <iostream>
#include <map>

#include "cli/commands.h"
#include "cli/field_dump.h"
#include "cli/register_setup.h"
#include "cli/replace_question.h"
#include "editor/scan_lookup.h"
#include "image/capcode.h"
#include "station/batch_log.h"
#include "station/log_export.h"
#include "station/output_text.h"
#include "station/pager_replacement.h"

namespace qrv47::cli {

namespace {

// Slots 1-6 named as the table file's fields are, "1,2" for a set of slots.
std::string slots(const reg::PagerRecord& r, bool reg::CapcodeSlot::*flag) {
    std::string s;
    for (int i = 0; i < 6; ++i)
        if (r.capcodes[i].*flag) s += (s.empty() ? "" : ",") + std::to_string(i + 1);
    return s;
}

// What a record says beside its own columns: its job's name and customer, and where its
// capcodes went (replacements; a later pager given the capcode looked up).
struct Context {
    std::map<std::int64_t, reg::Job> jobs;  // by id: a shop has few
    const reg::Job* job_of(const reg::PagerRecord& r) const {
        const auto at = jobs.find(r.job);
        return at == jobs.end() ? nullptr : &at->second;
    }
};

// "replaced by #15 (lost on site); capcode then in #18", "overwritten by record 20 on ..."
std::string chain_words(const reg::PagerRecord& r, std::int64_t then_in) {
    std::string words = station::replacement_words(r);
    if (const std::string over = reg::overwritten_words(r); !over.empty())
        words += (words.empty() ? "" : "; ") + over;
    if (then_in && then_in != r.replaced_by)
        words += (words.empty() ? "" : "; ") + std::string("capcode then in #") +
                 std::to_string(then_in);
    return words;
}

// Every column of a record, named, in the order CSV and JSON give them.
std::vector<NamedValue> columns(const reg::PagerRecord& r, const Context& context = {},
                                std::int64_t then_in = 0) {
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
             {"replace_reason", r.replace_reason},
             {"overwritten_by", r.overwritten_by ? std::to_string(r.overwritten_by) : ""},
             {"overwritten_at", r.overwritten_at}})
        v.push_back(c);
    const reg::Job* job = context.job_of(r);
    v.push_back({"job_name", job ? job->name : ""});
    v.push_back({"customer", job ? job->customer : ""});
    v.push_back({"chain", chain_words(r, then_in)});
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

void print_csv(const std::vector<NamedValue>& cs) {
    std::string line;
    for (const NamedValue& c : cs) {
        const bool number = c.first.rfind("capcode", 0) == 0;
        line += (line.empty() ? "" : ",") +
                (number ? station::csv_text_cell(c.second) : station::csv_cell(c.second));
    }
    std::cout << line << "\n";
}

void print_json(const std::vector<NamedValue>& cs, bool first) {
    std::cout << (first ? "\n" : ",\n") << "  {";
    for (std::size_t k = 0; k < cs.size(); ++k)
        std::cout << (k ? ", " : "") << json_string(cs[k].first) << ": "
                  << json_string(cs[k].second);
    std::cout << "}";
}

// "verified, replaced by #12 (lost on site)": a replaced pager's capcodes went on to another.
std::string outcome_cell(const reg::PagerRecord& r, std::int64_t then_in) {
    const std::string words = chain_words(r, then_in);
    return words.empty() ? r.outcome : r.outcome + ", " + words;
}

// The columns that tell pagers apart, padded to line up: the widths come from the first
// kWidthRows records (held back until then), and a longer cell after them only pushes its
// own line.
class TablePrinter {
public:
    static constexpr std::size_t kWidthRows = 1000;
    TablePrinter()
        : rows_{{"ID", "TIME (UTC)", "STATION", "USER", "CAPCODE 1", "CAPCODE 2", "OUTCOME", "JOB",
                 "CUSTOMER", "LABEL", "TABLE"}} {}
    void add(const reg::PagerRecord& r, const Context& context, std::int64_t then_in) {
        const reg::Job* job = context.job_of(r);
        rows_.push_back({std::to_string(r.id), r.time, r.station, r.user,
                         format_capcode(r.capcodes[0].value), format_capcode(r.capcodes[1].value),
                         outcome_cell(r, then_in), job ? job->name : "", job ? job->customer : "",
                         r.label, r.table});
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
                const Context& context, CliOperator& op) {
    if (!may_write(file, station::OutputKind::LogExport, op)) return false;
    // The file is gathered, then saved whole through a temporary: an export cut short leaves
    // the old file as it was.
    std::string text = station::batch_log_header() + "\n";
    int number = 0;
    if (reg) {
        if (Status s = reg->find(filter,
                                 [&](const reg::PagerRecord& r) {
                                     const reg::Job* job = context.job_of(r);
                                     text +=
                                         station::log_export_row(r, ++number, job ? job->name : "");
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
    Context context;
    if (reg) {
        std::vector<reg::Job> jobs;
        if (Status s = reg->jobs(jobs); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
        for (reg::Job& j : jobs) context.jobs.emplace(j.id, std::move(j));
    }
    if (!a.query.export_file.empty())
        return export_log(a.query.export_file, reg.get(), f, context, op) ? kOk : kFailed;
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
    const auto print = [&](const reg::PagerRecord& r, std::int64_t then_in) {
        if (a.json)
            print_json(columns(r, context, then_in), first);
        else if (a.query.csv)
            print_csv(columns(r, context, then_in));
        else
            table.add(r, context, then_in);
        first = false;
    };
    // One capcode's pagers are few: read first, so each can say which pager had the capcode
    // next (a pager written over, or the capcode given again).  Other listings stream.
    std::vector<reg::PagerRecord> held;
    // A scanned code lists its own records instead.
    const Status s = !reg || !a.query.find.empty() ? Status::ok() : reg->find(f, [&](const reg::PagerRecord& r) {
        if (f.capcode)
            held.push_back(r);
        else
            print(r, 0);
        return true;
    });
    for (const reg::PagerRecord& r : scanned) print(r, 0);
    for (std::size_t k = 0; k < held.size(); ++k) {
        std::int64_t then_in = 0;
        if (held[k].outcome == reg::kVerified)
            for (std::size_t j = k + 1; j < held.size() && !then_in; ++j)
                if (held[j].outcome == reg::kVerified) then_in = held[j].id;
        print(held[k], then_in);
    }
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
