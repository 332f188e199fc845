/*
 * Turns a register search form, or a scanned code, into table rows and a status line. search and
 * scan both clear the previous result, open the register through open_register, and run every
 * register query inside run_. show then keeps the job names and builds rows_ and status_.
 * record_fields expands one kept row into name and value pairs. Every failure sets failed_ and
 * status_; refuse also names the form field at fault in problem_.
 */
#include "editor/register_search.h"

#include <algorithm>

#include "common/text.h"
#include "editor/scan_lookup.h"
#include "image/capcode.h"

namespace qrv47::editor {

// Accepts only 1 to 7 decimal digits, so std::stoul can neither throw nor overflow; leading zeros
// pass, and "0002097" gives 2097.
std::optional<std::uint32_t> parse_capcode_text(const std::string& text) {
    if (text.empty() || text.size() > 7 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const unsigned long value = std::stoul(text);
    if (value > kMaxCapcode) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

namespace {

std::string slot_text(const reg::CapcodeSlot& slot) {
    return slot.enabled ? format_capcode(slot.value) : std::string("-");
}

}  // namespace

// Always returns false, so callers can return its result directly.
bool RegisterSearch::refuse(SearchField field, std::string why) {
    problem_ = field;
    status_ = std::move(why);
    failed_ = true;
    return false;
}

bool RegisterSearch::search() {
    // Everything is reset first, so a refused or failed search shows no rows left over from the
    // previous one.
    rows_.clear();
    records_.clear();
    total_ = 0;
    problem_ = SearchField::None;
    failed_ = false;
    scanned_.reset();
    reg::Filter filter;
    const std::string capcode = trimmed(form.capcode);
    if (!capcode.empty()) {
        filter.capcode = parse_capcode_text(capcode);
        if (!filter.capcode)
            return refuse(SearchField::Capcode,
                          "Capcode \"" + capcode + "\" is not a capcode, 0 to 2097151.");
    }
    // A date the calendar has not would quietly find nothing: said instead.
    const std::string since = trimmed(form.since), until = trimmed(form.until);
    if (!since.empty() && !reg::valid_since(since))
        return refuse(SearchField::Since,
                      "From \"" + since + "\" is not a date (YYYY-MM-DD, UTC).");
    if (!until.empty() && !reg::valid_since(until))
        return refuse(SearchField::Until, "To \"" + until + "\" is not a date (YYYY-MM-DD, UTC).");
    // Until is compared with From cut to Until's length. A year-month To in the same month as a
    // full-day From is therefore not refused.
    if (!since.empty() && !until.empty() && until < since.substr(0, until.size()))
        return refuse(SearchField::Until,
                      "To " + until + " is before From " + since + ": nothing could match.");
    filter.since = since;
    filter.until = until;
    filter.label = trimmed(form.label);
    filter.station = trimmed(form.station);
    const std::string job = trimmed(form.job);

    reg::Register* reg = nullptr;
    if (!open_register(reg)) return false;
    std::optional<reg::Job> found;
    std::vector<reg::Job> jobs;
    std::vector<reg::PagerRecord> records;
    long long total = 0;
    // An unknown job name ends the queries with success and no matches; it is reported by the
    // check after run_ returns.
    const Status s = run_([&]() -> Status {
        if (!job.empty()) {
            if (Status f = reg->job_find(job, found); !f) return f;
            if (!found) return Status::ok();
            filter.job = found->id;
        }
        if (Status j = reg->jobs(jobs); !j) return j;
        // Every match is counted, only the first ones kept.
        return reg->find(filter, [&](const reg::PagerRecord& p) {
            // total counts every match, while only the first shown_ records are kept.
            if (records.size() < shown_) records.push_back(p);
            ++total;
            return true;
        });
    });
    // A register error leaves problem_ as None, because no form field is at fault.
    if (!s) {
        failed_ = true;
        status_ = s.message();
        return false;
    }
    if (!job.empty() && !found)
        return refuse(SearchField::Job, "No job named " + job + " is in the register.");
    show(std::move(records), total, jobs);
    return true;
}

bool RegisterSearch::open_register(reg::Register*& reg) {
    if (Status s = open_(reg); !s || !reg) {
        failed_ = true;
        // open_ can succeed yet give no register; that case gets its own message.
        status_ = s ? "There is no register to search." : s.message();
        return false;
    }
    return true;
}

void RegisterSearch::show(std::vector<reg::PagerRecord> records, long long total,
                          const std::vector<reg::Job>& jobs) {
    job_names_.clear();
    // Cached so that job_name can resolve the ids in the rows and in record_fields.
    for (const reg::Job& j : jobs) job_names_.emplace_back(j.id, j.name);
    records_ = std::move(records);
    total_ = total;
    for (const reg::PagerRecord& p : records_) {
        const std::string over = reg::overwritten_words(p);
        // Rows show only the first two capcode slots, with "-" for a disabled slot, and a blank
        // row number when job_row is 0.
        rows_.push_back({slot_text(p.capcodes[0]), slot_text(p.capcodes[1]), job_name(p.job),
                         p.job_row ? std::to_string(p.job_row) : std::string(), p.label, p.station,
                         p.time, over.empty() ? p.outcome : p.outcome + ", " + over});
    }
    // With 50 records kept out of 120 matches, the text reads "50 of 120 shown, narrow the
    // search."
    if (total_ == 0)
        status_ = "No pager in the register matches.";
    else if (static_cast<std::size_t>(total_) > records_.size())
        status_ = std::to_string(records_.size()) + " of " + std::to_string(total_) +
                  " shown, narrow the search.";
    else
        status_ = std::to_string(total_) + (total_ == 1 ? " pager." : " pagers.");
}

bool RegisterSearch::scan(const std::string& code) {
    rows_.clear();
    records_.clear();
    total_ = 0;
    problem_ = SearchField::None;
    failed_ = false;
    scanned_.reset();
    reg::Register* reg = nullptr;
    if (!open_register(reg)) return false;
    std::vector<reg::PagerRecord> records;
    std::vector<reg::Job> jobs;
    const Status s = run_([&]() -> Status {
        if (Status f = find_scanned(*reg, code, records); !f) return f;
        return reg->jobs(jobs);
    });
    if (!s) {
        failed_ = true;
        status_ = s.message();
        return false;
    }
    // Counted before trimming, so the status still reports every match.
    const long long total = static_cast<long long>(records.size());
    // Keeps the last shown_ records. For example, 7 matches with shown_ at 5 drop the first two.
    if (records.size() > shown_) records.erase(records.begin(), records.end() - shown_);
    scanned_ = scanned_record(records);
    show(std::move(records), total, jobs);
    // Replaces show's generic empty message with one that names the scanned code.
    if (total == 0)
        status_ =
            "No pager in the register has the capcode or label \"" + scanned_code(code) + "\".";
    return true;
}

std::string RegisterSearch::job_name(std::int64_t id) const {
    // Id 0 means no job, so the result is empty; an id missing from the cache shows as "#" and the
    // id.
    if (!id) return {};
    for (const auto& [job, name] : job_names_)
        if (job == id) return name;
    return "#" + std::to_string(id);
}

std::vector<std::pair<std::string, std::string>> RegisterSearch::record_fields(
    std::size_t row) const {
    std::vector<std::pair<std::string, std::string>> out;
    // A row past the kept records gives an empty list.
    if (row >= records_.size()) return out;
    const reg::PagerRecord& p = records_[row];
    auto add = [&out](const char* name, std::string value) {
        // An empty value is shown as "-", so every field keeps its line.
        out.emplace_back(name, value.empty() ? std::string("-") : std::move(value));
    };
    add("Record", std::to_string(p.id));
    add("Date (UTC)", p.time);
    add("Outcome",
        p.outcome + (p.detail.empty() || p.detail == p.outcome ? "" : " (" + p.detail + ")"));
    add("Message", p.message);
    // Lists all six slots, not just the two shown in the rows, but only the enabled ones.
    for (int slot = 0; slot < 6; ++slot)
        if (p.capcodes[slot].enabled)
            add(("Capcode " + std::to_string(slot + 1)).c_str(),
                format_capcode(p.capcodes[slot].value) +
                    (p.capcodes[slot].increased ? " (increased)" : ""));
    add("Job", job_name(p.job));
    add("Row", p.job_row ? std::to_string(p.job_row) : std::string());
    add("Label", p.label);
    add("Station", p.station);
    add("User", p.user);
    add("Program", p.program + (p.version.empty() ? "" : " " + p.version));
    add("Link", p.link + (p.port.empty() ? "" : " " + p.port));
    add("Table", p.table);
    add("Backup file", p.backup);
    add("Replaces", p.replaces ? "record " + std::to_string(p.replaces) : std::string());
    add("Replaced by", p.replaced_by ? "record " + std::to_string(p.replaced_by) +
                                           (p.replace_reason.empty() ? "" : ": " + p.replace_reason)
                                     : std::string());
    return out;
}

}  // namespace qrv47::editor
