#include "station/pdf_canvas.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "fileio/safe_save.h"
#include "station/output_target.h"
#include "station/output_text.h"

namespace qrv47::station {

namespace {

// Free software fonts Debian installs with the build (fonts-dejavu-core); pango falls back to
// another font for a script these do not cover.
constexpr const char* kFamily = "DejaVu Sans";

const std::string kEllipsis = "\xE2\x80\xA6";

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

struct PdfCanvas::Impl {
    std::string bytes;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    PangoLayout* layout = nullptr;
    PangoFontDescription* font = nullptr;
    bool finished = false;

    ~Impl() {
        if (font) pango_font_description_free(font);
        if (layout) g_object_unref(layout);
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }

    double width_of(const std::string& text) {
        pango_layout_set_width(layout, -1);
        pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
        PangoRectangle logical{};
        pango_layout_get_extents(layout, nullptr, &logical);
        return static_cast<double>(logical.width) / PANGO_SCALE;
    }

    // `text` cut at a character boundary and ended with an ellipsis when it is wider than
    // `width`.  Cut here rather than by pango's own ellipsizing, so that the PDF's text (what
    // a reader copies or a search finds) is what the page shows, not the whole hidden text.
    std::string fitted(const std::string& text, double width) {
        if (width_of(text) <= width) return text;
        std::vector<std::size_t> cuts;  // byte offsets where a character (grapheme) starts
        int n = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &n);
        const char* begin = text.c_str();
        const char* at = begin;
        for (int i = 0; i < n && static_cast<std::size_t>(at - begin) < text.size(); ++i) {
            if (attrs[i].is_cursor_position) cuts.push_back(static_cast<std::size_t>(at - begin));
            at = g_utf8_next_char(at);
        }
        // The longest start that fits with the ellipsis; none at all when nothing does.
        std::size_t lo = 0, hi = cuts.size();
        while (lo + 1 < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (width_of(text.substr(0, cuts[mid]) + kEllipsis) <= width)
                lo = mid;
            else
                hi = mid;
        }
        return text.substr(0, cuts.empty() ? 0 : cuts[lo]) + kEllipsis;
    }

    void set_style(const TextStyle& style) {
        pango_font_description_set_weight(font,
                                          style.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_absolute_size(font, style.size * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
    }
};

PdfCanvas::PdfCanvas(double width, double height, const std::string& title)
    : impl_(std::make_unique<Impl>()) {
    impl_->surface = cairo_pdf_surface_create_for_stream(append, &impl_->bytes, width, height);
    cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_TITLE,
                                   printed_text(title).c_str());
    cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_CREATOR, "qrv47");
    impl_->cr = cairo_create(impl_->surface);
    impl_->layout = pango_cairo_create_layout(impl_->cr);
    // One line per box, whatever the text holds; too long ends in an ellipsis.
    pango_layout_set_single_paragraph_mode(impl_->layout, TRUE);
    pango_layout_set_wrap(impl_->layout, PANGO_WRAP_WORD);
    pango_layout_set_ellipsize(impl_->layout, PANGO_ELLIPSIZE_END);
    impl_->font = pango_font_description_from_string(kFamily);
}

PdfCanvas::~PdfCanvas() = default;

void PdfCanvas::text(double x, double y, double width, std::string_view text,
                     const TextStyle& style) {
    cairo_t* cr = impl_->cr;
    impl_->set_style(style);
    const std::string shown = impl_->fitted(printed_text(text), width);
    pango_layout_set_text(impl_->layout, shown.c_str(), static_cast<int>(shown.size()));
    pango_layout_set_width(impl_->layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_alignment(impl_->layout,
                               style.align == TextStyle::Align::Right    ? PANGO_ALIGN_RIGHT
                               : style.align == TextStyle::Align::Centre ? PANGO_ALIGN_CENTER
                                                                         : PANGO_ALIGN_LEFT);
    cairo_save(cr);
    // The clip keeps a glyph that overhangs its box (a fallback font's wide glyph, a
    // combining mark) out of the next column.
    cairo_rectangle(cr, x, y - style.size, width, 3 * style.size);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, style.grey, style.grey, style.grey);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, impl_->layout);
    cairo_restore(cr);
}

double PdfCanvas::wrapped_text(double x, double y, double width, double height,
                               std::string_view text, const TextStyle& style, int max_lines,
                               double min_size) {
    cairo_t* cr = impl_->cr;
    PangoLayout* layout = impl_->layout;
    const std::string printed = printed_text(text);
    TextStyle sized = style;
    const auto measure = [&](const std::string& shown) {
        impl_->set_style(sized);
        pango_layout_set_text(layout, shown.c_str(), static_cast<int>(shown.size()));
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
        PangoRectangle logical{};
        pango_layout_get_extents(layout, nullptr, &logical);
        const bool fits = pango_layout_get_line_count(layout) <= max_lines &&
                          logical.height <= height * PANGO_SCALE &&
                          logical.width <= width * PANGO_SCALE;
        return std::make_pair(fits, static_cast<double>(logical.height) / PANGO_SCALE);
    };
    // A quarter point at a time: a label's text is short, and this runs once a label.
    auto [fits, taken] = measure(printed);
    while (!fits && sized.size - 0.25 >= min_size) {
        sized.size -= 0.25;
        std::tie(fits, taken) = measure(printed);
    }
    std::string shown = printed;
    if (!fits) {
        // Still too long at the smallest size: the longest start that fits with an ellipsis,
        // cut at a character boundary, so the PDF's text is what the page shows.
        std::vector<std::size_t> cuts;
        for (const char* at = printed.c_str(); *at; at = g_utf8_next_char(at))
            cuts.push_back(static_cast<std::size_t>(at - printed.c_str()));
        std::size_t lo = 0, hi = cuts.size();
        while (lo + 1 < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (measure(printed.substr(0, cuts[mid]) + kEllipsis).first)
                lo = mid;
            else
                hi = mid;
        }
        shown = printed.substr(0, cuts.empty() ? 0 : cuts[lo]) + kEllipsis;
        taken = measure(shown).second;
    }
    pango_layout_set_alignment(layout, style.align == TextStyle::Align::Right ? PANGO_ALIGN_RIGHT
                                       : style.align == TextStyle::Align::Centre
                                           ? PANGO_ALIGN_CENTER
                                           : PANGO_ALIGN_LEFT);
    cairo_save(cr);
    cairo_set_source_rgb(cr, style.grey, style.grey, style.grey);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    // Back to the one-line boxes text() draws.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    return taken;
}

void PdfCanvas::box(double x, double y, double width, double height) {
    cairo_t* cr = impl_->cr;
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

double PdfCanvas::line_height(const TextStyle& style) {
    impl_->set_style(style);
    pango_layout_set_text(impl_->layout, "Ag", -1);
    pango_layout_set_width(impl_->layout, -1);
    PangoRectangle logical{};
    pango_layout_get_extents(impl_->layout, nullptr, &logical);
    return static_cast<double>(logical.height) / PANGO_SCALE;
}

void PdfCanvas::rule(double x1, double y1, double x2, double y2, double thickness, double grey) {
    cairo_t* cr = impl_->cr;
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_set_line_width(cr, thickness);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

void PdfCanvas::band(double x, double y, double width, double height, double grey) {
    cairo_t* cr = impl_->cr;
    cairo_set_source_rgb(cr, grey, grey, grey);
    cairo_rectangle(cr, x, y, width, height);
    cairo_fill(cr);
}

void PdfCanvas::next_page() {
    cairo_show_page(impl_->cr);
}

Status PdfCanvas::finish(std::string& pdf) {
    if (impl_->finished) return Status::error("the PDF was finished already");
    impl_->finished = true;
    // Finishing the surface ends the last page (cairo leaves out a page never drawn on).
    cairo_status_t status = cairo_status(impl_->cr);
    cairo_surface_finish(impl_->surface);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(impl_->surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return Status::error(std::string("the PDF could not be made: ") +
                             cairo_status_to_string(status));
    pdf = std::move(impl_->bytes);
    return Status::ok();
}

Status check_pdf_path(const std::string& path) {
    return check_output(path, OutputKind::Pdf);
}

Status save_pdf(const std::string& path, const std::string& pdf) {
    if (Status s = check_pdf_path(path); !s) return s;
    fileio::SaveOptions options;
    options.tail = fileio::Tail::Drop;
    if (Status s = fileio::save_file(path, reinterpret_cast<const std::uint8_t*>(pdf.data()),
                                     pdf.size(), options);
        !s)
        return Status::error("cannot write " + path + ": " + s.message());
    return Status::ok();
}

}  // namespace qrv47::station
