#include "station/pager_labels.h"

#include "image/capcode.h"
#include "station/pdf_canvas.h"

namespace qrv47::station {

namespace {

constexpr double kWidth = kLabelWidthMm * kPointsPerMm;
constexpr double kHeight = kLabelHeightMm * kPointsPerMm;
// Label printers lose a little at each edge.
constexpr double kEdge = 2.5 * kPointsPerMm;
constexpr double kInner = kWidth - 2 * kEdge;

void draw_label(PdfCanvas& canvas, const reg::Job& job, const reg::PagerRecord& r) {
    double y = kEdge - 1;
    canvas.text(kEdge, y, kInner, "CAPCODE", {6, true, 0.4});
    y += 7;
    canvas.text(kEdge, y, kInner, format_capcode(r.capcodes[0].value), {26, true});
    y += 31;
    if (r.capcodes[1].enabled) {
        canvas.text(kEdge, y, kInner, "Capcode 2: " + format_capcode(r.capcodes[1].value), {8});
        y += 11;
    }
    if (!r.label.empty()) {
        canvas.text(kEdge, y, kInner, "Label: " + r.label, {9, true});
        y += 12;
    }
    // The customer follows the job on its line and gives way first when room runs short.
    canvas.text(
        kEdge, y, kInner,
        "Job " + job.name + (job.customer.empty() ? std::string() : " \xC2\xB7 " + job.customer),
        {7, false, 0.2});
}

}  // namespace

bool gets_label(const reg::PagerRecord& record) {
    return record.outcome == reg::kVerified && record.replaced_by == 0;
}

Status pager_labels_pdf(const reg::Job& job, const std::vector<reg::PagerRecord>& pagers,
                        std::string& pdf, int* labels) {
    PdfCanvas canvas(kWidth, kHeight, "Pager labels: job " + job.name);
    int count = 0;
    for (const reg::PagerRecord& r : pagers) {
        if (!gets_label(r)) continue;
        if (count++) canvas.next_page();
        draw_label(canvas, job, r);
    }
    if (!count)
        return Status::error("job " + job.name +
                             " has no verified pager: there is no label to print");
    if (labels) *labels = count;
    return canvas.finish(pdf);
}

Status write_pager_labels(reg::Register& reg, const reg::Job& job, const std::string& pdf_path,
                          int* labels) {
    if (Status s = check_pdf_path(pdf_path); !s) return s;
    reg::Filter filter;
    filter.job = job.id;
    std::vector<reg::PagerRecord> pagers;
    if (Status s = reg.find(filter, pagers); !s) return s;
    std::string pdf;
    if (Status s = pager_labels_pdf(job, pagers, pdf, labels); !s) return s;
    return save_pdf(pdf_path, pdf);
}

std::string labels_saved_text(const reg::Job& job, const std::string& pdf_path, int labels) {
    return std::to_string(labels) + " label(s) of job " + job.name + " saved to " + pdf_path;
}

}  // namespace qrv47::station
