#include "station/delivery_sheet.h"

#include <algorithm>
#include <cmath>

#include "image/capcode.h"
#include "station/pdf_canvas.h"

namespace qrv47::station {

namespace {

// A4 portrait with 15 mm margins.
constexpr double kPageWidth = 210 * kPointsPerMm;
constexpr double kPageHeight = 297 * kPointsPerMm;
constexpr double kMargin = 15 * kPointsPerMm;
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
constexpr double kFooterTop = kPageHeight - kMargin;  // the footer's line sits in the margin
constexpr double kBodyBottom = kFooterTop - 10;

constexpr double kRowHeight = 13;
constexpr double kHeaderRowHeight = 16;
constexpr double kCellPad = 3;
constexpr double kSummaryHeight = 110;
// Where the column header starts: below the title and three lines of particulars on page 1,
// below the running title on the others.
constexpr double kParticularsTop = kMargin + 30;
constexpr double kParticularLine = 16;
constexpr double kFirstTableTop = kParticularsTop + 3 * kParticularLine + 14;
constexpr double kNextTableTop = kMargin + 22;

const TextStyle kTitle{18, true};
const TextStyle kRunningTitle{10, true};
const TextStyle kCaption{8.5, true, 0.35};
const TextStyle kValue{9.5};
const TextStyle kColumnHead{8, true};
const TextStyle kCell{8};
const TextStyle kFooter{7.5, false, 0.35};
const TextStyle kFooterRight{7.5, false, 0.35, TextStyle::Align::Right};

struct Column {
    const char* head;
    double width;  // 0: what the others leave
};

std::vector<Column> columns_for(bool list) {
    std::vector<Column> c{{"No.", 30}};
    if (list) c.push_back({"Row", 28});
    c.insert(c.end(), {{"Capcode 1", 56},
                       {"Capcode 2", 56},
                       {"Label", 0},
                       {"Programmed (UTC)", 100},
                       {"Outcome", 56},
                       {"Note", 118}});
    double fixed = 0;
    for (const Column& col : c) fixed += col.width;
    for (Column& col : c)
        if (col.width == 0) col.width = kContentWidth - fixed;
    return c;
}

std::string slot_text(const reg::CapcodeSlot& slot) {
    return slot.enabled ? format_capcode(slot.value) : "-";
}

std::vector<std::string> cells_of(const reg::PagerRecord& r, int number, bool list) {
    std::vector<std::string> c{std::to_string(number)};
    if (list) c.push_back(r.job_row ? std::to_string(r.job_row) : "-");
    c.insert(c.end(), {slot_text(r.capcodes[0]), slot_text(r.capcodes[1]),
                       r.label.empty() ? "-" : r.label, r.time, sheet_outcome(r), sheet_note(r)});
    return c;
}

std::string capcodes_text(const reg::Job& job, long long list_rows) {
    if (!job.block_count) return "a list of " + std::to_string(list_rows) + " row(s)";
    return format_capcode(job.block_first) + " to " +
           format_capcode(job.block_first + job.block_count - 1) + " (a block of " +
           std::to_string(job.block_count) + ")";
}

// Which pagers go on which page; the summary follows the last row, on a page of its own when
// the last page has no room left for it.
struct Plan {
    std::vector<std::pair<std::size_t, std::size_t>> rows;  // [first, end) per page
    int pages = 0;
};

class SheetPrinter {
public:
    SheetPrinter(const reg::Job& job, const JobProgress& progress, long long list_rows,
                 const SheetContext& context)
        : job_(job),
          progress_(progress),
          list_rows_(list_rows),
          context_(context),
          list_(job.block_count == 0),
          columns_(columns_for(list_)),
          canvas_(kPageWidth, kPageHeight, "Delivery sheet: job " + job.name) {}

    Status print(std::string& pdf, int* pages) {
        const Plan plan = make_plan();
        std::size_t number = 0;
        for (int page = 1; page <= plan.pages; ++page) {
            if (page > 1) canvas_.next_page();
            double y = page == 1 ? first_header() : running_header();
            const auto [first, end] = page - 1 < static_cast<int>(plan.rows.size())
                                          ? plan.rows[page - 1]
                                          : std::pair<std::size_t, std::size_t>{0, 0};
            if (end > first || (page == 1 && progress_.pagers.empty())) {
                y = column_header(y);
                if (progress_.pagers.empty()) y = no_pagers(y);
                for (std::size_t i = first; i < end; ++i)
                    y = pager_row(y, progress_.pagers[i], static_cast<int>(++number), i % 2 == 1);
                canvas_.rule(kMargin, y, kMargin + kContentWidth, y, 0.6);
            }
            if (page == plan.pages) summary(y + 16);
            footer(page, plan.pages);
        }
        if (pages) *pages = plan.pages;
        return canvas_.finish(pdf);
    }

private:
    Plan make_plan() const {
        Plan plan;
        const std::size_t n = progress_.pagers.size();
        const auto fits = [](double top) {
            return static_cast<std::size_t>(std::floor((kBodyBottom - top) / kRowHeight));
        };
        std::size_t at = 0;
        double end_y = 0;  // where the last page's rows end
        do {
            const double top =
                kHeaderRowHeight + (plan.rows.empty() ? kFirstTableTop : kNextTableTop);
            const std::size_t take = std::min(n - at, fits(top));
            plan.rows.emplace_back(at, at + take);
            at += take;
            end_y = top + static_cast<double>(take) * kRowHeight;
        } while (at < n);
        if (n == 0) end_y += kRowHeight;  // the line that says so
        plan.pages = static_cast<int>(plan.rows.size());
        if (end_y + 16 + kSummaryHeight > kBodyBottom) ++plan.pages;
        return plan;
    }

    // Page 1: the title and the job's particulars; the y where the table starts.
    double first_header() {
        canvas_.text(kMargin, kMargin, kContentWidth, "Delivery sheet", kTitle);
        double y = kParticularsTop;
        // The right half takes the longer values (the block, the station).
        const double half = kContentWidth * 0.45;
        const double caption = 72;
        const std::string station = context_.shop.empty()
                                        ? context_.station
                                        : context_.station + " (" + context_.shop + ")";
        const std::pair<const char*, std::string> left[] = {
            {"Job", job_.name}, {"Customer", job_.customer}, {"Table", job_.table_file}};
        const std::pair<const char*, std::string> right[] = {
            {"Created (UTC)", job_.created},
            {"Capcodes", capcodes_text(job_, list_rows_)},
            {"Station", station}};
        for (int i = 0; i < 3; ++i) {
            canvas_.text(kMargin, y, caption, left[i].first, kCaption);
            canvas_.text(kMargin + caption, y, half - caption - 8,
                         left[i].second.empty() ? "-" : left[i].second, kValue);
            canvas_.text(kMargin + half, y, caption, right[i].first, kCaption);
            canvas_.text(kMargin + half + caption, y, kContentWidth - half - caption,
                         right[i].second.empty() ? "-" : right[i].second, kValue);
            y += kParticularLine;
        }
        canvas_.rule(kMargin, y + 2, kMargin + kContentWidth, y + 2, 1.2);
        return kFirstTableTop;
    }

    // Later pages: which job the page belongs to.
    double running_header() {
        canvas_.text(kMargin, kMargin, kContentWidth,
                     "Delivery sheet: job " + job_.name +
                         (job_.customer.empty() ? std::string() : " for " + job_.customer),
                     kRunningTitle);
        return kNextTableTop;
    }

    double column_header(double y) {
        canvas_.band(kMargin, y, kContentWidth, kHeaderRowHeight, 0.85);
        double x = kMargin;
        const double text_top = y + (kHeaderRowHeight - canvas_.line_height(kColumnHead)) / 2;
        for (const Column& c : columns_) {
            canvas_.text(x + kCellPad, text_top, c.width - 2 * kCellPad, c.head, kColumnHead);
            x += c.width;
        }
        return y + kHeaderRowHeight;
    }

    double no_pagers(double y) {
        canvas_.text(kMargin + kCellPad, y + 2, kContentWidth,
                     "No pager of this job is in the register yet.", kCell);
        return y + kRowHeight;
    }

    double pager_row(double y, const reg::PagerRecord& r, int number, bool shaded) {
        if (shaded) canvas_.band(kMargin, y, kContentWidth, kRowHeight, 0.94);
        const std::vector<std::string> cells = cells_of(r, number, list_);
        const double text_top = y + (kRowHeight - canvas_.line_height(kCell)) / 2;
        double x = kMargin;
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            canvas_.text(x + kCellPad, text_top, columns_[i].width - 2 * kCellPad, cells[i], kCell);
            x += columns_[i].width;
        }
        return y + kRowHeight;
    }

    void summary(double y) {
        const TextStyle head{10, true};
        canvas_.text(kMargin, y, kContentWidth, "Summary", head);
        y += 18;
        long long replaced = 0;
        for (const reg::PagerRecord& r : progress_.pagers)
            replaced += r.outcome == reg::kVerified && r.replaced_by != 0;
        const std::string of =
            list_ ? " of the list's " + std::to_string(list_rows_) + " row(s)"
                  : " of the block's " + std::to_string(job_.block_count) + " capcode(s)";
        const std::pair<const char*, std::string> lines[] = {
            {"Verified",
             std::to_string(progress_.done) +
                 (replaced ? " (" + std::to_string(replaced) + " replaced since)" : std::string())},
            {"Failed or interrupted", std::to_string(progress_.failed)},
            {"Left", std::to_string(progress_.left) + of}};
        for (const auto& [caption, value] : lines) {
            canvas_.text(kMargin, y, 130, caption, kCaption);
            canvas_.text(kMargin + 130, y, kContentWidth - 130, value, kValue);
            y += 15;
        }
        y += 24;
        // Room for the customer to sign for the pagers received.
        const double sign = kMargin + 200;
        canvas_.text(kMargin, y - 10, 120, "Received by", kCaption);
        canvas_.rule(kMargin + 70, y, sign, y, 0.5);
        canvas_.text(sign + 20, y - 10, 40, "Date", kCaption);
        canvas_.rule(sign + 50, y, kMargin + kContentWidth, y, 0.5);
    }

    void footer(int page, int pages) {
        std::string left = "Printed " + context_.printed + " (UTC)";
        if (!context_.station.empty()) left += " at " + context_.station;
        if (!context_.shop.empty()) left += ", " + context_.shop;
        canvas_.rule(kMargin, kFooterTop - 4, kMargin + kContentWidth, kFooterTop - 4, 0.4, 0.5);
        canvas_.text(kMargin, kFooterTop, kContentWidth * 0.7, left, kFooter);
        canvas_.text(kMargin + kContentWidth * 0.7, kFooterTop, kContentWidth * 0.3,
                     "Page " + std::to_string(page) + " of " + std::to_string(pages), kFooterRight);
    }

    const reg::Job& job_;
    const JobProgress& progress_;
    long long list_rows_;
    const SheetContext& context_;
    bool list_;
    std::vector<Column> columns_;
    PdfCanvas canvas_;
};

}  // namespace

std::string sheet_outcome(const reg::PagerRecord& record) {
    return record.replaced_by ? "replaced" : record.outcome;
}

std::string sheet_note(const reg::PagerRecord& record) {
    if (record.replaced_by)
        return record.replace_reason.empty() ? "taken over by another pager"
                                             : record.replace_reason;
    if (record.replaces) return "replacement";
    if (record.outcome == reg::kVerified) return {};
    return record.detail;
}

Status delivery_sheet_pdf(const reg::Job& job, const JobProgress& progress, long long list_rows,
                          const SheetContext& context, std::string& pdf, int* pages) {
    return SheetPrinter(job, progress, list_rows, context).print(pdf, pages);
}

Status write_delivery_sheet(reg::Register& reg, const reg::Job& job, const std::string& pdf_path,
                            const SheetContext& context) {
    if (Status s = check_pdf_path(pdf_path); !s) return s;
    JobProgress progress;
    if (Status s = job_progress(reg, job, progress); !s) return s;
    long long list_rows = 0;
    if (!job.block_count) {
        std::vector<reg::JobRow> rows;
        if (Status s = reg.job_rows(job.id, rows); !s) return s;
        list_rows = static_cast<long long>(rows.size());
    }
    std::string pdf;
    if (Status s = delivery_sheet_pdf(job, progress, list_rows, context, pdf); !s) return s;
    return save_pdf(pdf_path, pdf);
}

std::string sheet_saved_text(const reg::Job& job, const std::string& pdf_path) {
    return "Delivery sheet of job " + job.name + " saved to " + pdf_path;
}

}  // namespace qrv47::station
