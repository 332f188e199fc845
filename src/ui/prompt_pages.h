#pragma once
// The "Prompts Edit" pages: the Latin page (picSet5) with one edit box per prompt, and the
// Russian page (picSet6) with a grid of glyph cells filled from the on-screen keyboard.

#include <QWidget>
#include <array>

#include "editor/editor.h"
#include "ui/page_binding.h"

class QLabel;
class QPushButton;

namespace qrv47::ui {

class BoundLineEdit;
class PromptCellsRow;

inline constexpr int kPromptRows = 30;

class LatinPromptsPage : public QWidget {
    Q_OBJECT
public:
    LatinPromptsPage(editor::Editor& ed, QWidget* parent = nullptr);
    void render();
    // The width rule: each box as wide as 17 or 22 spaces of its current font.  Runs on every
    // render and after the window has scaled the page.
    void recompute_widths();
    BoundLineEdit* box(int prompt) const { return boxes_[prompt - 1]; }

signals:
    void forwarded();

private:
    editor::Editor& ed_;
    std::array<BoundLineEdit*, kPromptRows> boxes_{};
    std::array<QLabel*, kPromptRows> labels_{};
    std::array<QPushButton*, 3> align_{};
    QPushButton* load_default_ = nullptr;
};

class RussianPromptsPage : public QWidget {
    Q_OBJECT
public:
    RussianPromptsPage(editor::Editor& ed, QWidget* parent = nullptr);
    void render();
    PromptCellsRow* row(int r) const { return rows_[r]; }

signals:
    void forwarded();

private:
    editor::Editor& ed_;
    std::array<PromptCellsRow*, kPromptRows> rows_{};
    std::array<QLabel*, kPromptRows> labels_{};
    std::array<QPushButton*, 4> commands_{};
};

const std::vector<Place>& latin_prompts_layout();
const std::vector<Place>& russian_prompts_layout();

}  // namespace qrv47::ui
