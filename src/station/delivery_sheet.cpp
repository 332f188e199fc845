/*
 * Builds a job's delivery sheet as a PDF. The customer's pages carry the shop header, the job's
 * configuration read from its table image, a numbered table of delivered pagers and a signature
 * block. When any pagers were not delivered, pages for the shop's files follow. SheetPrinter lays
 * everything out top-down on a PdfCanvas, tracking y in points, and starts a new page, with the
 * old page's footer, whenever the next row would pass kBodyBottom. delivery_sheet_pdf runs the
 * layout twice so each footer can give the total page count. The register-backed wrappers load
 * progress and list rows first, and save the result.
 */
#include "station/delivery_sheet.h"

#include <algorithm>
#include <map>

#include "common/text.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "image/field_table.h"
#include "image/frequency.h"
#include "image/function_bits.h"
#include "station/local_time.h"
#include "station/pdf_canvas.h"

namespace qrv47::station {

namespace {

// A4 portrait with 15 mm margins.
constexpr double kPageWidth = 210 * kPointsPerMm;
constexpr double kPageHeight = 297 * kPointsPerMm;
constexpr double kMargin = 15 * kPointsPerMm;
constexpr double kContentWidth = kPageWidth - 2 * kMargin;
// y grows down the page, so the footer's text starts in the bottom margin, and body rows must end
// 10 points above it.
constexpr double kFooterTop = kPageHeight - kMargin;  // the footer's line sits in the margin
constexpr double kBodyBottom = kFooterTop - 10;

constexpr double kRowHeight = 14;
constexpr double kHeaderRowHeight = 16;
constexpr double kCellPad = 3;
constexpr double kLine = 14;
constexpr double kCaptionWidth = 110;
// What follows the last delivered pager: the count and the lines to sign.
constexpr double kSignatureHeight = 90;

const TextStyle kShopName{16, true};
const TextStyle kShopLine{9, false, 0.2};
const TextStyle kTitle{16, true, 0, TextStyle::Align::Right};
const TextStyle kTitleLine{9, false, 0.2, TextStyle::Align::Right};
const TextStyle kRunningTitle{10, true};
const TextStyle kSection{11, true};
const TextStyle kCaption{8.5, true, 0.35};
const TextStyle kValue{9.5};
const TextStyle kColumnHead{8, true};
const TextStyle kCell{8.5};
const TextStyle kFooter{7.5, false, 0.35};
const TextStyle kFooterRight{7.5, false, 0.35, TextStyle::Align::Right};

// A width of 0 marks the one column that fitted() stretches.
struct Column {
    const char* head;
    double width;  // 0: what the others leave
};

// For a list job's delivered table, the fixed widths are 32 + 36 + 170 = 238, so Label gets
// kContentWidth − 238 and the row spans exactly the content width.
std::vector<Column> fitted(std::vector<Column> c) {
    double fixed = 0;
    for (const Column& col : c) fixed += col.width;
    for (Column& col : c)
        if (col.width == 0) col.width = kContentWidth - fixed;
    return c;
}

// The stored value is in units of 100 Hz, so 10000 units make 1 MHz. For example, 1530050 gives
// 153 and a remainder of 50, padded to "0050": "153.0050 MHz".
std::string frequency_text(const PagerImage& image) {
    // Seven digits of 100 Hz.
    const std::uint64_t f = stored_frequency(image);
    const std::string frac = std::to_string(f % 10000);
    return std::to_string(f / 10000) + "." + std::string(4 - frac.size(), '0') + frac + " MHz";
}

// An unknown field name gives an empty string rather than an error.
std::string field_text(const PagerImage& image, const std::string& name) {
    const FieldDef* f = find_field(name);
    return f ? trimmed(decode_field(image, *f)) : std::string();
}

bool field_on(const PagerImage& image, const std::string& name) {
    const FieldDef* f = find_field(name);
    return f && read_bit_field(image, *f) == 1;
}

// A group capcode's functions: "functions A (Alpha), C (Tone Only)" for capcodes 2 to 4,
// which carry function bits; the display and type for 5 and 6.
std::string functions_text(const PagerImage& image, int capcode) {
    const std::string n = "capcode" + std::to_string(capcode);
    if (capcode >= 5)
        return field_text(image, n + ".display") + ", " + field_text(image, n + ".type");
    std::string out;
    for (int f = 0; f < kFunctions; ++f) {
        const std::string fn = n + "." + std::string(1, static_cast<char>('A' + f));
        if (!field_on(image, fn + ".enable")) continue;
        out += (out.empty() ? "functions " : ", ") + std::string(1, static_cast<char>('A' + f)) +
               " (" + field_text(image, fn + ".display") + ")";
    }
    return out.empty() ? "no function enabled" : out;
}

// The table must be exactly kImageSize bytes. Otherwise `image` is left as it was, and callers
// fall back to no group capcodes and no configuration lines.
bool job_image(const reg::Job& job, PagerImage& image) {
    if (job.table_data.size() != kImageSize) return false;
    std::copy(job.table_data.begin(), job.table_data.end(), image.begin());
    return true;
}

// The capcodes every pager of the job shares: the table's enabled capcodes 2 to 6.
std::vector<std::uint32_t> group_capcodes(const reg::Job& job) {
    std::vector<std::uint32_t> out;
    PagerImage image{};
    if (!job_image(job, image)) return out;
    for (int slot = 1; slot < 6; ++slot)
        if (capcode_enabled(image, slot)) out.push_back(read_capcode_value(image, slot));
    return out;
}

// A delivered pager's own capcodes: capcode 1, and any other not shared by the whole job;
// each once.
std::string own_capcodes(const reg::PagerRecord& r, const std::vector<std::uint32_t>& group) {
    std::vector<std::uint32_t> shown;
    for (std::size_t slot = 0; slot < r.capcodes.size(); ++slot) {
        const reg::CapcodeSlot& c = r.capcodes[slot];
        if (!c.enabled) continue;
        if (slot > 0 && std::count(group.begin(), group.end(), c.value)) continue;
        if (std::count(shown.begin(), shown.end(), c.value)) continue;
        shown.push_back(c.value);
    }
    std::string out;
    for (std::uint32_t c : shown) out += (out.empty() ? "" : ", ") + format_capcode(c);
    return out;
}

// The pagers as the sheet shows them: those delivered, in the list's order (a block's in
// capcode order), a capcode programmed again counted once (its latest pager); the others,
// oldest first.
struct Sorted {
    std::vector<const reg::PagerRecord*> delivered;
    std::vector<const reg::PagerRecord*> others;
    // Only true is ever stored; membership is tested with count().
    std::map<const reg::PagerRecord*, bool> superseded;
};

// In the first pass, a later delivered record with the same capcode 1 marks the earlier one
// superseded, so "latest" means last in `pagers`. Superseded records go to `others`. Delivered
// pagers are sorted by list row and then capcode for list jobs, and by capcode alone for block
// jobs. The stable sort keeps input order on ties, and `others` keeps the input order.
Sorted sort_pagers(const std::vector<reg::PagerRecord>& pagers, bool list) {
    Sorted s;
    std::map<std::uint32_t, const reg::PagerRecord*> latest;  // capcode 1 -> delivered pager
    for (const reg::PagerRecord& r : pagers) {
        if (!delivered(r)) continue;
        auto& slot = latest[r.capcodes[0].value];
        if (slot) s.superseded[slot] = true;
        slot = &r;
    }
    for (const reg::PagerRecord& r : pagers) {
        if (delivered(r) && !s.superseded.count(&r))
            s.delivered.push_back(&r);
        else
            s.others.push_back(&r);
    }
    std::stable_sort(s.delivered.begin(), s.delivered.end(),
                     [list](const reg::PagerRecord* a, const reg::PagerRecord* b) {
                         if (list && a->job_row != b->job_row) return a->job_row < b->job_row;
                         return a->capcodes[0].value < b->capcodes[0].value;
                     });
    return s;
}

// Lays out one sheet in a single print() call. `total_pages` is only the number written in
// footers, and is 0 on the counting run. job_ and context_ are references, so the job and context
// must outlive the printer.
class SheetPrinter {
public:
    SheetPrinter(const reg::Job& job, const JobProgress& progress, long long list_rows,
                 const SheetContext& context, int total_pages)
        : job_(job),
          list_rows_(list_rows),
          context_(context),
          list_(job.block_count == 0),
          sorted_(sort_pagers(progress.pagers, list_)),
          group_(group_capcodes(job)),
          total_(total_pages),
          canvas_(kPageWidth, kPageHeight, "Delivery sheet: job " + job.name) {}

    // new_page draws the footer of every page it ends, so only the last page's footer is drawn
    // here. After that, page_ is the page count.
    Status print(std::string& pdf, int& pages) {
        customer_pages();
        if (!sorted_.others.empty()) shop_pages();
        footer();
        pages = page_;
        return canvas_.finish(pdf);
    }

private:
    // ---- the customer's pages
    void customer_pages() {
        double y = first_header();
        y = configuration(y);
        if (sorted_.delivered.empty()) {
            canvas_.text(kMargin, y, kContentWidth, "No pager of this job has been delivered yet.",
                         kValue);
            y += kLine;
        } else {
            y = table_head(y, delivered_columns());
            int number = 0;
            for (const reg::PagerRecord* r : sorted_.delivered) {
                // The row moves to a new page before it would cross kBodyBottom, and the column
                // heads are repeated there.
                if (y + kRowHeight > kBodyBottom) {
                    y = table_head(new_page("Delivery sheet"), delivered_columns());
                }
                // `number` runs across page breaks, and even-numbered rows are shaded.
                std::vector<std::string> cells{std::to_string(++number)};
                if (list_) cells.push_back(r->job_row ? std::to_string(r->job_row) : "-");
                cells.push_back(r->label.empty() ? "-" : r->label);
                cells.push_back(own_capcodes(*r, group_));
                y = row(y, delivered_columns(), cells, number % 2 == 0);
            }
            canvas_.rule(kMargin, y, kMargin + kContentWidth, y, 0.6);
        }
        // The signature block needs 16 + kSignatureHeight points. When it moves to a new page,
        // subtracting 16 makes it start exactly at the body top that new_page returns.
        if (y + 16 + kSignatureHeight > kBodyBottom) y = new_page("Delivery sheet") - 16;
        signature(y + 16);
    }

    std::vector<Column> delivered_columns() const {
        std::vector<Column> c{{"No.", 32}};
        if (list_) c.push_back({"Row", 36});
        c.push_back({"Label", 0});
        c.push_back({"Capcodes", 170});
        return fitted(c);
    }

    // Page 1: the shop's header, the title, the customer; the y where the next part starts.
    double first_header() {
        const double half = kContentWidth / 2;
        double y = kMargin;
        const ShopHeader& shop = context_.shop;
        canvas_.text(kMargin, y, half, shop.name.empty() ? context_.station : shop.name, kShopName);
        double left = y + 22;
        for (const std::string& line :
             {shop.address, shop.phone.empty() ? "" : "Phone " + shop.phone}) {
            if (line.empty()) continue;
            left += canvas_.wrapped_text(kMargin, left, half - 10, 2 * kLine, line, kShopLine, 2,
                                         kShopLine.size) +
                    2;
        }
        canvas_.text(kMargin + half, y, half, "Delivery sheet", kTitle);
        canvas_.text(kMargin + half, y + 22, half, "Job " + job_.name, kTitleLine);
        canvas_.text(kMargin + half, y + 22 + kLine, half, context_.printed, kTitleLine);
        y = std::max(left, y + 22 + 2 * kLine) + 6;
        canvas_.rule(kMargin, y, kMargin + kContentWidth, y, 1.2);
        y += 10;
        canvas_.text(kMargin, y, kCaptionWidth, "Customer", kCaption);
        canvas_.text(kMargin + kCaptionWidth, y - 1, kContentWidth - kCaptionWidth,
                     job_.customer.empty() ? "-" : job_.customer, {11, true});
        return y + kLine + 8;
    }

    // Only the first group-capcode line has a caption, so the rest line up under it. The pager
    // count is added as the last line.
    double configuration(double y) {
        const std::vector<SheetLine> lines = configuration_lines(job_);
        canvas_.text(kMargin, y, kContentWidth, "Configuration", kSection);
        y += kLine + 4;
        std::vector<SheetLine> all = lines;
        all.push_back({"Pagers", pagers_text()});
        for (const SheetLine& l : all) {
            canvas_.text(kMargin, y, kCaptionWidth, l.caption, kCaption);
            canvas_.text(kMargin + kCaptionWidth, y, kContentWidth - kCaptionWidth, l.value,
                         kValue);
            y += kLine;
        }
        return y + 10;
    }

    // For a block job starting at 1000 with 50 capcodes, the range is 1000 to 1049 (first + count
    // − 1).
    std::string pagers_text() const {
        const std::string n = std::to_string(sorted_.delivered.size());
        if (list_) return n + " delivered of the list's " + std::to_string(list_rows_) + " row(s)";
        return n + " delivered; capcodes from " + format_capcode(job_.block_first) + " to " +
               format_capcode(job_.block_first + job_.block_count - 1);
    }

    void signature(double y) {
        canvas_.text(kMargin, y, kContentWidth,
                     "Received " + std::to_string(sorted_.delivered.size()) +
                         " pager(s) as listed, in good order.",
                     kValue);
        y += 40;
        const double third = kContentWidth / 3;
        const char* captions[] = {"Name", "Signature", "Date"};
        for (int i = 0; i < 3; ++i) {
            const double x = kMargin + i * third;
            canvas_.rule(x, y, x + third - 14, y, 0.5);
            canvas_.text(x, y + 3, third - 14, captions[i], kCaption);
        }
    }

    // ---- the shop's pages
    void shop_pages() {
        // The shop's section always starts on a fresh page. Passing nullptr gives that first page
        // no running title, since the section heading follows at once.
        double y = new_page(nullptr);
        canvas_.text(kMargin, y, kContentWidth, "Not delivered: for the shop's files", kSection);
        y += kLine + 2;
        canvas_.text(kMargin, y, kContentWidth,
                     "Units of job " + job_.name +
                         " that failed, were stopped or were replaced; none of them is in the "
                         "customer's list.",
                     kShopLine);
        y = table_head(y + kLine + 4, shop_columns());
        int number = 0;
        for (const reg::PagerRecord* r : sorted_.others) {
            if (y + kRowHeight > kBodyBottom)
                y = table_head(new_page("Not delivered"), shop_columns());
            std::vector<std::string> cells{format_capcode(r->capcodes[0].value)};
            if (list_) cells.push_back(r->job_row ? std::to_string(r->job_row) : "-");
            cells.push_back(r->label.empty() ? "-" : r->label);
            cells.push_back(local_from_utc(r->time));
            // A superseded record is itself verified, so it needs this wording; undelivered_text
            // would call it "Failed".
            cells.push_back(sorted_.superseded.count(r)
                                ? "Programmed again later; the later unit is delivered"
                                : undelivered_text(*r));
            y = row(y, shop_columns(), cells, ++number % 2 == 0);
        }
        canvas_.rule(kMargin, y, kMargin + kContentWidth, y, 0.6);
    }

    std::vector<Column> shop_columns() const {
        std::vector<Column> c{{"Capcode", 50}};
        if (list_) c.push_back({"Row", 30});
        c.insert(c.end(), {{"Label", 110}, {"When", 98}, {"What happened", 0}});
        return fitted(c);
    }

    // ---- shared parts
    double table_head(double y, const std::vector<Column>& columns) {
        canvas_.band(kMargin, y, kContentWidth, kHeaderRowHeight, 0.85);
        double x = kMargin;
        const double text_top = y + (kHeaderRowHeight - canvas_.line_height(kColumnHead)) / 2;
        for (const Column& c : columns) {
            canvas_.text(x + kCellPad, text_top, c.width - 2 * kCellPad, c.head, kColumnHead);
            x += c.width;
        }
        return y + kHeaderRowHeight;
    }

    // `cells` must have one entry per column. The callers build both with the same list_ test, so
    // the Row cell appears only when the Row column does.
    double row(double y, const std::vector<Column>& columns, const std::vector<std::string>& cells,
               bool shaded) {
        if (shaded) canvas_.band(kMargin, y, kContentWidth, kRowHeight, 0.94);
        const double text_top = y + (kRowHeight - canvas_.line_height(kCell)) / 2;
        double x = kMargin;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            canvas_.text(x + kCellPad, text_top, columns[i].width - 2 * kCellPad, cells[i], kCell);
            x += columns[i].width;
        }
        return y + kRowHeight;
    }

    // Ends the page with its footer and starts the next with a running title naming the job
    // (and `part`, when given); the y where its body starts.
    double new_page(const char* part) {
        footer();
        canvas_.next_page();
        ++page_;
        if (!part) return kMargin;
        canvas_.text(kMargin, kMargin, kContentWidth,
                     std::string(part) + ": job " + job_.name +
                         (job_.customer.empty() ? std::string() : " for " + job_.customer),
                     kRunningTitle);
        return kMargin + 22;
    }

    // The footer splits 70/30 between where and when it was printed and the page number. On the
    // counting run it reads "of 0", but that PDF is thrown away.
    void footer() {
        std::string left = "Printed " + context_.printed;
        if (!context_.station.empty()) left += " at " + context_.station;
        canvas_.rule(kMargin, kFooterTop - 4, kMargin + kContentWidth, kFooterTop - 4, 0.4, 0.5);
        canvas_.text(kMargin, kFooterTop, kContentWidth * 0.7, left, kFooter);
        canvas_.text(kMargin + kContentWidth * 0.7, kFooterTop, kContentWidth * 0.3,
                     "Page " + std::to_string(page_) + " of " + std::to_string(total_),
                     kFooterRight);
    }

    const reg::Job& job_;
    long long list_rows_;
    const SheetContext& context_;
    bool list_;
    Sorted sorted_;
    std::vector<std::uint32_t> group_;
    int total_;
    int page_ = 1;
    PdfCanvas canvas_;
};

}  // namespace

// The same selection and order as the sheet's table, so callers can number pagers as the customer
// sees them.
std::vector<const reg::PagerRecord*> delivered_pagers(const reg::Job& job,
                                                      const std::vector<reg::PagerRecord>& pagers) {
    return sort_pagers(pagers, job.block_count == 0).delivered;
}

// A verified pager that was later replaced does not count as delivered.
bool delivered(const reg::PagerRecord& record) {
    return record.outcome == reg::kVerified && record.replaced_by == 0;
}

// A replacement is reported first, then an interrupted write, then a known failure detail. Any
// other detail reads "Failed".
std::string undelivered_text(const reg::PagerRecord& record) {
    if (record.replaced_by)
        return "Replaced by another unit" +
               (record.replace_reason.empty() ? std::string() : ": " + record.replace_reason);
    if (record.outcome == reg::kInterrupted) return "Stopped before the write ended";
    static const std::map<std::string, std::string> kWords{
        {"write-error", "The write failed"},
        {"verify-error", "The check after the write found a difference"},
        {"declined", "Not written: the operator declined"},
    };
    const auto found = kWords.find(record.detail);
    return found != kWords.end() ? found->second : "Failed";
}

// The list is empty when the job's table has the wrong size. The prompt language shows "-" when
// its field is unknown or its code names no language.
std::vector<SheetLine> configuration_lines(const reg::Job& job) {
    std::vector<SheetLine> lines;
    PagerImage image{};
    if (!job_image(job, image)) return lines;
    lines.push_back({"Frequency", frequency_text(image)});
    lines.push_back({"Baud rate", field_text(image, "baud")});
    const FieldDef* lang = find_field("prompt-language");
    const auto language = lang ? language_of_code(read_bit_field(image, *lang)) : std::nullopt;
    lines.push_back({"Prompt language", language ? language_name(*language) : "-"});
    bool any = false;
    for (int slot = 1; slot < 6; ++slot) {
        if (!capcode_enabled(image, slot)) continue;
        lines.push_back(
            {any ? "" : "Group capcodes", format_capcode(read_capcode_value(image, slot)) + ": " +
                                              functions_text(image, slot + 1)});
        any = true;
    }
    if (!any) lines.push_back({"Group capcodes", "none"});
    return lines;
}

Status delivery_sheet_pdf(const reg::Job& job, const JobProgress& progress, long long list_rows,
                          const SheetContext& context, std::string& pdf, int* pages) {
    // Laid out twice: the first run counts the pages each footer names.
    int counted = 0;
    std::string first;
    // The layout does not depend on total_, so both runs break pages at the same places, and the
    // second run's page count equals `counted`.
    if (Status s = SheetPrinter(job, progress, list_rows, context, 0).print(first, counted); !s)
        return s;
    int drawn = 0;
    if (Status s = SheetPrinter(job, progress, list_rows, context, counted).print(pdf, drawn); !s)
        return s;
    if (pages) *pages = drawn;
    return Status::ok();
}

Status delivery_sheet_of(reg::Register& reg, const reg::Job& job, const SheetContext& context,
                         std::string& pdf) {
    JobProgress progress;
    if (Status s = job_progress(reg, job, progress); !s) return s;
    long long list_rows = 0;
    // Only list jobs (block_count 0) have rows; a block job passes 0 list rows.
    if (!job.block_count) {
        std::vector<reg::JobRow> rows;
        if (Status s = reg.job_rows(job.id, rows); !s) return s;
        list_rows = static_cast<long long>(rows.size());
    }
    return delivery_sheet_pdf(job, progress, list_rows, context, pdf);
}

Status write_delivery_sheet(reg::Register& reg, const reg::Job& job, const std::string& pdf_path,
                            const SheetContext& context) {
    // The path is checked before the register is read, so a bad path fails before any of that work
    // is done.
    if (Status s = check_pdf_path(pdf_path); !s) return s;
    std::string pdf;
    if (Status s = delivery_sheet_of(reg, job, context, pdf); !s) return s;
    return save_pdf(pdf_path, pdf);
}

std::string sheet_title(const reg::Job& job) {
    return "Delivery sheet of job " + job.name;
}

std::string sheet_saved_text(const reg::Job& job, const std::string& pdf_path) {
    return sheet_title(job) + " saved to " + pdf_path;
}

}  // namespace qrv47::station
