#include "ui/prompt_cells_row.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/glyphs.h"

namespace qrv47::ui {

PromptCellsRow::PromptCellsRow(int row, QWidget* parent) : QWidget(parent), row_(row) {
    setFocusPolicy(Qt::ClickFocus);
}

void PromptCellsRow::show_cells(const std::array<std::uint8_t, kColumns>& codes,
                                int cursor_column) {
    if (codes == codes_ && cursor_column == cursor_) return;
    codes_ = codes;
    cursor_ = cursor_column;
    // A screen reader reads the row as the text its glyphs show.
    QString text;
    for (std::uint8_t code : codes_) text += pager_glyph_text(code);
    setAccessibleDescription(text.trimmed());
    update();
}

QRectF PromptCellsRow::cell_rect(int column) const {
    const double w = width() / kWidthInCells;
    return {column * w, 0, w, static_cast<double>(height())};
}

void PromptCellsRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Midlight));
    for (int c = 1; c < kColumns; ++c) {
        const double x = cell_rect(c).left();
        p.drawLine(QPointF(x, 2), QPointF(x, height() - 2));
    }
    p.setPen(pal.color(isEnabled() ? QPalette::Text : QPalette::Mid));
    for (int c = 0; c < kColumns; ++c) draw_pager_glyph(p, cell_rect(c), codes_[c]);
    if (cursor_ >= 0) {
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(pal.color(QPalette::Highlight), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cell_rect(cursor_).adjusted(0.5, 0.5, -0.5, -0.5));
    }
}

void PromptCellsRow::mousePressEvent(QMouseEvent* event) {
    const int column = static_cast<int>(event->position().x() / (width() / kWidthInCells));
    if (column < 0 || column >= kColumns) return;
    emit cellClicked(row_ * kStride + column);
}

}  // namespace qrv47::ui
