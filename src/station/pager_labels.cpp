#include "station/pager_labels.h"

#include <algorithm>

#include "image/capcode.h"
#include "station/barcode.h"
#include "station/delivery_sheet.h"
#include "station/pdf_canvas.h"

namespace qrv47::station {

namespace {

// Label printers lose a little at each edge.
constexpr double kEdge = 2.5 * kPointsPerMm;
constexpr double kGap = 1.5 * kPointsPerMm;
// The pager's label: up to three lines, from this size down to a size still read at arm's
// length.
constexpr int kLabelLines = 3;
constexpr double kSmallestText = 5.5;

// One label with its top left corner at x, y.
Status draw_label(PdfCanvas& canvas, const LabelSize& size, double x, double y, const reg::Job& job,
                  const reg::PagerRecord& r) {
    const double width = size.width_mm * kPointsPerMm - 2 * kEdge;
    const double height = size.height_mm * kPointsPerMm - 2 * kEdge;
    x += kEdge;
    y += kEdge;
    const std::string capcode = format_capcode(r.capcodes[0].value);
    // The barcode: a square beside the text on a narrow label, a strip below it otherwise.
    double text_width = width, text_height = height;
    Status drawn;
    if (size.barcode == BarcodeKind::DataMatrix) {
        const double side = height;
        text_width = width - side - kGap;
        drawn = draw_barcode(canvas, size.barcode, capcode, x + width - side, y, side, side);
    } else {
        const double strip = std::clamp(height * 0.3, 8 * kPointsPerMm, 15 * kPointsPerMm);
        text_height = height - strip - kGap;
        drawn = draw_barcode(canvas, size.barcode, capcode, x, y + height - strip, width, strip);
    }
    if (!drawn) return drawn;

    // The capcode, then the pager's label, then a small line naming the job (and a second
    // capcode), which keeps its room at the foot of the text.
    const TextStyle big{std::min(24.0, text_height * 0.4), true};
    double top = y + canvas.wrapped_text(x, y, text_width, text_height, capcode, big, 1, 8);
    const TextStyle small{5.5, false, 0.2};
    const double foot = canvas.line_height(small);
    std::string job_line = job.name + (job.customer.empty() ? "" : " \xC2\xB7 " + job.customer);
    if (r.capcodes[1].enabled)
        job_line = format_capcode(r.capcodes[1].value) + " \xC2\xB7 " + job_line;
    if (!r.label.empty()) {
        const double room = y + text_height - foot - top;
        const TextStyle label{std::clamp(room / 1.3, kSmallestText, big.size * 0.75), true};
        top += canvas.wrapped_text(x, top, text_width, room, r.label, label, kLabelLines,
                                   kSmallestText);
    }
    canvas.wrapped_text(x, std::max(top, y + text_height - foot), text_width, foot, job_line, small,
                        1, small.size);
    return Status::ok();
}

}  // namespace

bool gets_label(const reg::PagerRecord& record) {
    return delivered(record);
}

Status pager_labels_pdf(const reg::Job& job, const std::vector<reg::PagerRecord>& pagers,
                        std::string& pdf, int* labels, const LabelSize* size) {
    const LabelSize& s = size ? *size : label_sizes().front();
    const bool sheet = s.columns > 0;
    // A sheet of labels is an A4 page; a roll's page is one label.
    const double page_width = sheet ? 210 * kPointsPerMm : s.width_mm * kPointsPerMm;
    const double page_height = sheet ? 297 * kPointsPerMm : s.height_mm * kPointsPerMm;
    const int per_page = sheet ? s.columns * s.rows : 1;
    PdfCanvas canvas(page_width, page_height, "Pager labels: job " + job.name);
    int count = 0;
    // The sheet's pagers in the sheet's order, so a ward's labels come as its list runs.
    for (const reg::PagerRecord* p : delivered_pagers(job, pagers)) {
        const reg::PagerRecord& r = *p;
        const int at = count % per_page;
        if (count++ && at == 0) canvas.next_page();
        const double x =
            s.left_mm * kPointsPerMm + (sheet ? at % s.columns : 0) * s.width_mm * kPointsPerMm;
        const double y =
            s.top_mm * kPointsPerMm + (sheet ? at / s.columns : 0) * s.height_mm * kPointsPerMm;
        if (Status st = draw_label(canvas, s, x, y, job, r); !st) return st;
    }
    if (!count)
        return Status::error("job " + job.name +
                             " has no verified pager: there is no label to print");
    if (labels) *labels = count;
    return canvas.finish(pdf);
}

Status pager_labels_of(reg::Register& reg, const reg::Job& job, const LabelSize* size,
                       std::string& pdf, int* labels) {
    reg::Filter filter;
    filter.job = job.id;
    std::vector<reg::PagerRecord> pagers;
    if (Status s = reg.find(filter, pagers); !s) return s;
    return pager_labels_pdf(job, pagers, pdf, labels, size);
}

Status write_pager_labels(reg::Register& reg, const reg::Job& job, const std::string& pdf_path,
                          int* labels, const LabelSize* size) {
    if (Status s = check_pdf_path(pdf_path); !s) return s;
    std::string pdf;
    if (Status s = pager_labels_of(reg, job, size, pdf, labels); !s) return s;
    return save_pdf(pdf_path, pdf);
}

std::string labels_title(const reg::Job& job, int labels) {
    return std::to_string(labels) + " label(s) of job " + job.name;
}

std::string labels_saved_text(const reg::Job& job, const std::string& pdf_path, int labels) {
    return labels_title(job, labels) + " saved to " + pdf_path;
}

}  // namespace qrv47::station
