/*
 * Draws one row of Russian prompt cells and turns mouse and key input into requests. show_cells
 * stores the codes and cursor column pushed in from outside, repaints, and reports text and cursor
 * changes to a screen reader. Clicks and keys never change the cells or the cursor directly. They
 * emit a cell index (row * kStride + column) or an edit signal, and the display changes only when
 * show_cells is called again. Painting depends on the focus, so focus changes repaint.
 */
#include "ui/prompt_cells_row.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <iterator>

#include "ui/glyphs.h"

namespace qrv47::ui {

namespace {
// Rows run 0 to 29; Down in row 29 emits nothing.
constexpr int kRows = 30;
}

PromptCellsRow::PromptCellsRow(int row, QWidget* parent) : QWidget(parent), row_(row) {
    // Strong focus lets both Tab and a click give the row the keys.
    setFocusPolicy(Qt::StrongFocus);
}

void PromptCellsRow::show_cells(const std::array<std::uint8_t, kColumns>& codes,
                                int cursor_column) {
    // Identical input is skipped: no repaint, no repeated screen-reader events. Since
    // cursor_column is at least -1 and cursor_ starts at -2, the first call never matches.
    if (codes == codes_ && cursor_column == cursor_) return;
    // The old text is read before codes_ is overwritten, because the update event needs both
    // texts.
    const QString before = reading();
    const bool moved = cursor_column != cursor_;
    codes_ = codes;
    cursor_ = cursor_column;
    update();
    if (!QAccessible::isActive()) return;
    // A screen reader hears the text that changed and the cell the cursor is on.
    const QString after = reading();
    if (after != before) {
        QAccessibleTextUpdateEvent changed(this, 0, before, after);
        QAccessible::updateAccessibility(&changed);
    }
    // A cursor event is sent only when the cursor lands on a cell of this row; leaving the row
    // (-1) sends none.
    if (moved && cursor_ >= 0) {
        QAccessibleTextCursorEvent cursor(this, cursor_);
        QAccessible::updateAccessibility(&cursor);
    }
}

QString PromptCellsRow::reading() const {
    return pager_reading_text(codes_.data(), kColumns);
}

void PromptCellsRow::moveCursorTo(int column) {
    // Columns outside 0..17 are ignored, so Left at column 0 and Right at column 17 do nothing.
    // Row 2, column 5 emits cell 45.
    if (column >= 0 && column < kColumns) emit cellClicked(row_ * kStride + column);
}

QRectF PromptCellsRow::cell_rect(int column) const {
    // A cell is width / 18.3 wide: at 366 px each cell is 20 px, column 17 ends at 360, and the
    // last 6 px stay empty.
    const double w = width() / kWidthInCells;
    return {column * w, 0, w, static_cast<double>(height())};
}

void PromptCellsRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));
    p.setPen(pal.color(QPalette::Midlight));
    // Separators lie between cells only, so they start at column 1, inset 2 px at top and bottom.
    for (int c = 1; c < kColumns; ++c) {
        const double x = cell_rect(c).left();
        p.drawLine(QPointF(x, 2), QPointF(x, height() - 2));
    }
    p.setPen(pal.color(isEnabled() ? QPalette::Text : QPalette::Mid));
    for (int c = 0; c < kColumns; ++c) draw_pager_glyph(p, cell_rect(c), codes_[c]);
    p.setRenderHint(QPainter::Antialiasing, false);
    if (cursor_ >= 0) {
        // With the keyboard focus the cursor cell's frame is twice as heavy.
        p.setPen(QPen(pal.color(QPalette::Highlight), hasFocus() ? 2 : 1));
        p.setBrush(Qt::NoBrush);
        // The inset keeps the frame inside the cell: half of each pen's width, 1 px for the 2 px
        // pen and 0.5 px for the 1 px pen.
        const double in = hasFocus() ? 1 : 0.5;
        p.drawRect(cell_rect(cursor_).adjusted(in, in, -in, -in));
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::Highlight), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Shrunk by one pixel so the dotted right and bottom edges fall inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void PromptCellsRow::mousePressEvent(QMouseEvent* event) {
    // At 366 px, x = 355 gives column 17, while x = 362 falls in the empty tail and gives column
    // 18, which the check drops.
    const int column = static_cast<int>(event->position().x() / (width() / kWidthInCells));
    if (column < 0 || column >= kColumns) return;
    emit cellClicked(row_ * kStride + column);
}

void PromptCellsRow::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is dropped so number-pad keys count as unmodified.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool typed = (mods & ~Qt::ShiftModifier) == Qt::NoModifier && !event->text().isEmpty() &&
                       event->text().at(0).isPrint();
    static const int kEditKeys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home,      Qt::Key_End,
                                    Qt::Key_Up,   Qt::Key_Down,  Qt::Key_Backspace, Qt::Key_Delete};
    const bool edit_key =
        mods == Qt::NoModifier &&
        std::find(std::begin(kEditKeys), std::end(kEditKeys), event->key()) != std::end(kEditKeys);
    // Any other key goes to the base class, which ignores it so parent widgets still receive it.
    if (!typed && !edit_key) {
        QWidget::keyPressEvent(event);
        return;
    }
    // The first key in a row brings the cursor to its first cell; passing through a row with
    // Tab leaves the cursor where the operator was working.
    if (cursor_ < 0) {
        // This only emits a request; cursor_ stays negative until show_cells, so the column below
        // falls back to 0. A typed key and Delete then act at column 0, while other edit keys only
        // place the cursor.
        moveCursorTo(0);
        if (!typed && event->key() != Qt::Key_Delete) return;
    }
    const int column = cursor_ < 0 ? 0 : cursor_;
    switch (event->key()) {
        case Qt::Key_Left:
            moveCursorTo(column - 1);
            return;
        case Qt::Key_Right:
            moveCursorTo(column + 1);
            return;
        case Qt::Key_Home:
            moveCursorTo(0);
            return;
        case Qt::Key_End:
            moveCursorTo(kColumns - 1);
            return;
        case Qt::Key_Up:
            // Up and Down keep the column in the neighbouring row: row 3, column 4, Up gives (3 -
            // 1) * 20 + 4 = 44.
            if (row_ > 0) emit cellClicked((row_ - 1) * kStride + column);
            return;
        case Qt::Key_Down:
            if (row_ < kRows - 1) emit cellClicked((row_ + 1) * kStride + column);
            return;
        case Qt::Key_Backspace:
            emit backspacePressed();
            return;
        case Qt::Key_Delete:
            emit deletePressed();
            return;
        default:
            break;
    }
    // Only printable text reaches this point, because every edit key has already returned.
    if (const auto code = pager_code_typed(event->text()))
        emit codeTyped(*code);
    else
        QApplication::beep();  // no key of the pager enters it
}

void PromptCellsRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The cursor frame's weight and the dotted focus frame depend on hasFocus, so gaining or
    // losing focus needs a repaint.
    update();
}

void PromptCellsRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace qrv47::ui
