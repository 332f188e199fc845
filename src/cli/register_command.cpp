// register: the pagers the programming register holds, filtered, as a table on a terminal,
// as CSV or JSON for spreadsheets and scripts, or exported in the production log's columns.
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iostream>

#include "cli/commands.h"
#include "cli/field_dump.h"
#include "cli/register_setup.h"
#include "image/capcode.h"
#include "station/batch_log.h"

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
    for (const NamedValue& c : std::vector<NamedValue>{{"identity", r.identity},
                                                       {"outcome", r.outcome},
                                                       {"detail", r.detail},
                                                       {"message", r.message},
                                                       {"backup", r.backup}})
        v.push_back(c);
    return v;
}

void print_csv(const std::vector<reg::PagerRecord>& records) {
    std::string header;
    for (const NamedValue& c : columns(reg::PagerRecord{}))
        header += (header.empty() ? "" : ",") + c.first;
    std::cout << header << "\n";
    for (const reg::PagerRecord& r : records) {
        std::string line;
        for (const NamedValue& c : columns(r)) {
            const bool number = c.first.rfind("capcode", 0) == 0;
            line += (line.empty() ? "" : ",") +
                    (number ? station::csv_text_cell(c.second) : station::csv_quoted(c.second));
        }
        std::cout << line << "\n";
    }
}

void print_json(const std::vector<reg::PagerRecord>& records) {
    std::cout << "[";
    for (std::size_t i = 0; i < records.size(); ++i) {
        std::cout << (i ? ",\n" : "\n") << "  {";
        const std::vector<NamedValue> cs = columns(records[i]);
        for (std::size_t k = 0; k < cs.size(); ++k)
            std::cout << (k ? ", " : "") << json_string(cs[k].first) << ": "
                      << json_string(cs[k].second);
        std::cout << "}";
    }
    std::cout << (records.empty() ? "]\n" : "\n]\n");
}

// The columns that tell pagers apart, padded to line up.
void print_table(const std::vector<reg::PagerRecord>& records) {
    std::vector<std::vector<std::string>> rows = {
        {"ID", "TIME (UTC)", "STATION", "USER", "CAPCODE 1", "CAPCODE 2", "OUTCOME", "TABLE"}};
    for (const reg::PagerRecord& r : records)
        rows.push_back({std::to_string(r.id), r.time, r.station, r.user,
                        format_capcode(r.capcodes[0].value), format_capcode(r.capcodes[1].value),
                        r.outcome, r.table});
    std::vector<std::size_t> width(rows[0].size(), 0);
    for (const auto& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            width[c] = std::max(width[c], terminal_safe(row[c]).size());
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            std::string cell = terminal_safe(row[c]);
            if (c + 1 < row.size()) cell.resize(width[c] + 2, ' ');
            line += cell;
        }
        std::cout << line << "\n";
    }
}

// The production log's file, rebuilt: header, then one line per record, numbered in order.
bool export_log(const std::string& file, const std::vector<reg::PagerRecord>& records,
                CliOperator& op) {
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 &&
        !op.ask_yes_no(editor::kQuestionOverwriteFile, Icon::Question)) {
        op.line(file + " exists and was not replaced (--yes replaces it).");
        return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << station::batch_log_header() << '\n';
    int number = 0;
    for (const reg::PagerRecord& r : records) {
        station::LogContext context;
        station::BatchRecord line = station::log_record_of(r, context);
        line.pager = ++number;
        out << station::batch_log_line(line, context) << '\n';
    }
    out.flush();
    if (!out) {
        op.message("cannot write " + file, Icon::Error);
        return false;
    }
    op.info(std::to_string(records.size()) + " pager(s) exported to " + file);
    return true;
}

}  // namespace

int cmd_register(const Args& a, CliOperator& op) {
    std::unique_ptr<reg::Register> reg;
    // Looking up only reads: it never creates a register.
    if (!open_cli_register(a, /*rehearsal=*/true, op, reg, /*lookup=*/true)) return kFailed;
    std::vector<reg::PagerRecord> records;
    if (reg) {
        reg::Filter f;
        f.capcode = a.query.capcode;
        f.since = a.query.since;
        f.station = a.query.station;
        f.outcome = a.query.outcome;
        if (Status s = reg->find(f, records); !s) {
            op.message(s.message(), Icon::Error);
            return kFailed;
        }
    }
    if (!a.query.export_file.empty())
        return export_log(a.query.export_file, records, op) ? kOk : kFailed;
    if (a.json)
        print_json(records);
    else if (a.query.csv)
        print_csv(records);
    else
        print_table(records);
    return kOk;
}

}  // namespace qrv47::cli
