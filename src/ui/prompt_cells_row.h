#pragma once
// One row of the Russian prompt grid: 18 cells, each showing the glyph of its byte, the
// cursor cell with a single-line border.  A click on a cell reports its index (row * 20 +
// column); the editor moves the cursor.  With the keyboard focus the row takes the keys the
// on-screen keyboard has (typed letters of a Cyrillic or Latin layout), moves the cursor with
// the arrow keys, Home and End, and blanks cells with Backspace and Delete; all of it is
// reported, the editor decides.  The first key in a row without the cursor brings the cursor
// to its first cell.

#include <QWidget>
#include <array>
#include <cstdint>

namespace qrv47::ui {

class PromptCellsRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 18;
    static constexpr int kStride = 20;
    // The row is 18.3 cells wide: the left of column 17 plus 1.3 cells.
    static constexpr double kWidthInCells = 17 + 1.3;

    PromptCellsRow(int row, QWidget* parent = nullptr);

    int row() const { return row_; }
    // What the row shows; `cursor_column` is -1 when the cursor is in another row.
    void show_cells(const std::array<std::uint8_t, kColumns>& codes, int cursor_column);
    std::uint8_t code(int column) const { return codes_[column]; }
    int cursor_column() const { return cursor_ < 0 ? -1 : cursor_; }
    QRectF cell_rect(int column) const;
    // The row's text as it reads in Russian, one character a cell.
    QString reading() const;
    // Asks for the cursor on a cell of this row (as a click there does).
    void moveCursorTo(int column);

signals:
    // A cell to put the cursor on; from the arrow keys it may lie in the row above or below.
    void cellClicked(int cell);
    void codeTyped(int code);
    void backspacePressed();
    void deletePressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int row_;
    std::array<std::uint8_t, kColumns> codes_{};
    int cursor_ = -2;  // nothing shown yet: the first show_cells always applies
};

}  // namespace qrv47::ui
