#pragma once
// Pager > Register…: the programming register searched by capcode, job, label, station and a
// range of dates, as a view-model.  A search shows its first kShownRecords records and says
// how many matched in all ("500 of 12000 shown, narrow the search"), so a register of a
// million pagers never sits in the window's memory.  A field the register cannot take (a
// capcode that is not a number, a date not of the calendar, a job not in the register) is
// said, never searched as an empty result.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/status.h"
#include "register/register.h"

namespace qrv47::editor {

inline constexpr std::size_t kShownRecords = 500;

// The fields as typed; empty ones do not filter.
struct SearchForm {
    std::string capcode;
    std::string job;  // a job's name
    std::string label;
    std::string station;
    std::string since;  // YYYY-MM-DD (UTC), inclusive
    std::string until;  // YYYY-MM-DD (UTC), its whole day
};

// Which field a refused search names, so the front end puts the keyboard there.
enum class SearchField { None, Capcode, Job, Label, Station, Since, Until };

// One row of the results table.
struct SearchRow {
    std::string capcode1, capcode2, job, row, label, station, date, outcome;
};

class RegisterSearch {
public:
    // Runs one piece of register work; the window runs it off its own thread (off_thread.h)
    // while it keeps painting, a test runs it as it is.
    using Runner = std::function<Status(const std::function<Status()>&)>;
    // `open`: the register to search, opened on first use (false and a message when there is
    // none to read).
    using Opener = std::function<Status(reg::Register*&)>;
    // `shown`: how many records a search keeps to show.
    RegisterSearch(Opener open, Runner run, std::size_t shown = kShownRecords)
        : open_(std::move(open)), run_(std::move(run)), shown_(shown) {}

    SearchForm form;

    // Checks the form and searches; false when a field is refused or the register fails
    // (status() says why, problem() names the field).
    bool search();

    // What a scanner typed (a capcode's barcode or a unit's label, scan_lookup.h): its records
    // shown as a search shows them, and scanned() the row of the one the scan means, for the
    // front end to open.  False when the register fails.
    bool scan(const std::string& code);
    std::optional<std::size_t> scanned() const { return scanned_; }

    const std::vector<SearchRow>& rows() const { return rows_; }
    const std::vector<reg::PagerRecord>& records() const { return records_; }
    long long total() const { return total_; }
    const std::string& status() const { return status_; }
    bool failed() const { return failed_; }
    SearchField problem() const { return problem_; }

    // The record of a row, field by field ("Outcome", "verified"), for the record view.
    std::vector<std::pair<std::string, std::string>> record_fields(std::size_t row) const;

private:
    bool refuse(SearchField field, std::string why);
    bool open_register(reg::Register*& reg);
    // Shows `records` of `total` found, with the register's job names.
    void show(std::vector<reg::PagerRecord> records, long long total,
              const std::vector<reg::Job>& jobs);
    std::string job_name(std::int64_t id) const;

    Opener open_;
    Runner run_;
    std::size_t shown_;
    std::vector<SearchRow> rows_;
    std::vector<reg::PagerRecord> records_;
    std::vector<std::pair<std::int64_t, std::string>> job_names_;
    long long total_ = 0;
    std::string status_;
    bool failed_ = false;
    SearchField problem_ = SearchField::None;
    std::optional<std::size_t> scanned_;
};

// A capcode typed into a search or a job's form: 1 to 7 digits up to 2097151; nullopt
// otherwise.
std::optional<std::uint32_t> parse_capcode_text(const std::string& text);

}  // namespace qrv47::editor
