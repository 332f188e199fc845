/*
 * Builds the two Prompts Edit pages over one editor::Editor and keeps them in step with it. Each
 * button or cell click calls an Editor method and then emits forwarded, and each BoundLineEdit's
 * forwarded is re-emitted as the page's own. render reads the editor's state back into the
 * widgets. Both constructors name their widgets, apply the page's layout table and then render
 * once, so a page shows the editor's state from the start. Prompts are numbered 1 to 30 in
 * prompts() and in the editor's arrays, and 0 to 29 in the widget arrays.
 */
#include "ui/prompt_pages.h"

#include <QLabel>
#include <QPushButton>

#include "image/prompt_record.h"
#include "ui/bound_line_edit.h"
#include "ui/prompt_cells_row.h"
#include "ui/prompt_width.h"

namespace qrv47::ui {

namespace {

// The Latin align buttons index this by i and the Russian commands by i - 1, so both pages map
// Left, Center and Right in this order.
constexpr Align kAligns[] = {Align::Left, Align::Center, Align::Right};

QPushButton* make_command(QWidget* page, const QString& name, const QString& caption,
                          const QString& accessible) {
    auto* button = new QPushButton(caption, page);
    button->setObjectName(name);
    button->setAccessibleName(accessible);
    // A command must not take the focus from the prompt it acts on before the view-model
    // has committed it.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// prompt indexes prompts() directly, so callers pass 1 to 30.
QLabel* make_prompt_label(QWidget* page, const QString& name, int prompt) {
    return make_label(page, name, QString::fromLatin1(prompts()[prompt].label));
}

// Child widgets take this font unless they set their own; apply_prompt_width replaces the family
// on each Latin box.
void set_page_font(QWidget* page) {
    page->setFont(QFont(QStringLiteral("Arial"), 8));
}

}  // namespace

// ---- Latin ------------------------------------------------------------------------------------

LatinPromptsPage::LatinPromptsPage(editor::Editor& ed, QWidget* parent) : QWidget(parent), ed_(ed) {
    setObjectName(QStringLiteral("picSet5"));
    setAccessibleName(QStringLiteral("Prompts Edit"));
    set_page_font(this);
    for (int p = 1; p <= kPromptRows; ++p) {
        labels_[p - 1] = make_prompt_label(this, element("lblPrompt", p), p);
        auto* box = new BoundLineEdit(ed_, editor::TextRef::prompt(p), this);
        box->setObjectName(element("txtPrompt", p));
        box->setAccessibleName(QString::fromLatin1(prompts()[p].label));
        connect(box, &BoundLineEdit::forwarded, this, &LatinPromptsPage::forwarded);
        boxes_[p - 1] = box;
    }
    load_default_ = make_command(this, QStringLiteral("optDefault"), QStringLiteral("Load Default"),
                                 QStringLiteral("Load Default"));
    connect(load_default_, &QPushButton::clicked, this, [this] {
        ed_.load_default_prompt();
        emit forwarded();
    });
    static const char* const kCaptions[] = {"Align Left", "Align Center", "Align Right"};
    for (int i = 0; i < 3; ++i) {
        const QString caption = QString::fromLatin1(kCaptions[i]);
        align_[i] = make_command(this, element("optAlign", i), caption, caption);
        // i is captured by value, so each button keeps its own index: optAlign1 calls align_prompt
        // with Align::Center.
        connect(align_[i], &QPushButton::clicked, this, [this, i] {
            ed_.align_prompt(kAligns[i]);
            emit forwarded();
        });
    }
    apply_layout(this, latin_prompts_layout());
    render();
}

void LatinPromptsPage::render() {
    for (int p = 1; p <= kPromptRows; ++p) {
        boxes_[p - 1]->render();
        render_control(labels_[p - 1], ed_.lblPrompt[p]);
    }
    render_control(load_default_, ed_.optDefault);
    for (int i = 0; i < 3; ++i) render_control(align_[i], ed_.optAlign[i]);
    recompute_widths();
    // Focus is synced last, after every box has its text and its width.
    for (BoundLineEdit* box : boxes_) box->sync_focus();
}

void LatinPromptsPage::recompute_widths() {
    for (int p = 1; p <= kPromptRows; ++p) apply_prompt_width(boxes_[p - 1], ed_.txtPrompt[p]);
}

// ---- Russian ----------------------------------------------------------------------------------

RussianPromptsPage::RussianPromptsPage(editor::Editor& ed, QWidget* parent)
    : QWidget(parent), ed_(ed) {
    setObjectName(QStringLiteral("picSet6"));
    setAccessibleName(QStringLiteral("Prompts Edit (Russian)"));
    set_page_font(this);
    for (int r = 0; r < kPromptRows; ++r) {
        labels_[r] = make_prompt_label(this, element("lblRusPrompt", r + 1), r + 1);
        auto* row = new PromptCellsRow(r, this);
        row->setObjectName(element("Image1Row", r));
        row->setAccessibleName(QString::fromLatin1(prompts()[r + 1].label));
        connect(row, &PromptCellsRow::cellClicked, this, [this](int cell) {
            ed_.click_cell(cell);
            emit forwarded();
        });
        rows_[r] = row;
    }
    static const char* const kNames[] = {"optRusD", "optRusL", "optRusC", "optRusR"};
    static const char* const kCaptions[] = {"Load Default", "Align Left", "Align Center",
                                            "Align Right"};
    for (int i = 0; i < 4; ++i) {
        const QString caption = QString::fromLatin1(kCaptions[i]);
        commands_[i] = make_command(this, QString::fromLatin1(kNames[i]), caption, caption);
        connect(commands_[i], &QPushButton::clicked, this, [this, i] {
            // Command 0 is Load Default. Commands 1 to 3 shift down by one into kAligns, so
            // optRusR (i = 3) aligns Right.
            if (i == 0)
                ed_.russian_load_default();
            else
                ed_.russian_align(kAligns[i - 1]);
            emit forwarded();
        });
    }
    apply_layout(this, russian_prompts_layout());
    render();
}

void RussianPromptsPage::render() {
    for (int r = 0; r < kPromptRows; ++r) {
        // Image1 holds the rows one after another, kStride apart, and kColumns cells of each row
        // are shown: row r starts reading at r * kStride.
        std::array<std::uint8_t, PromptCellsRow::kColumns> codes{};
        for (int c = 0; c < PromptCellsRow::kColumns; ++c)
            codes[c] = ed_.Image1[r * PromptCellsRow::kStride + c];
        // The cursor shows only in the row that holds cursor_cell, and every other row gets -1 as
        // its column. With a stride of S, cursor_cell 2S + 5 puts it in row 2 at column 5.
        const bool cursor_here = ed_.cursor_cell / PromptCellsRow::kStride == r;
        rows_[r]->show_cells(codes, cursor_here ? ed_.cursor_cell % PromptCellsRow::kStride : -1);
        const QString tip = qs(ed_.lblPrompt[r + 1].tooltip);
        // The tooltip is set only when its text differs, so rendering an unchanged editor does not
        // set it again.
        if (labels_[r]->toolTip() != tip) labels_[r]->setToolTip(tip);
    }
    for (int i = 0; i < 4; ++i) render_control(commands_[i], ed_.optRus[i]);
}

}  // namespace qrv47::ui
