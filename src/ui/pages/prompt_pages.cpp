#include "ui/pages/prompt_pages.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <array>

#include "image/prompt_record.h"
#include "ui/prompt_cells_row.h"
#include "ui/prompt_width.h"
#include "ui/russian_keyboard.h"

namespace qrv47::ui {

namespace {

constexpr Align kAligns[] = {Align::Left, Align::Center, Align::Right};

// The prompt pages' captions in the narrow sans face the alerts page uses.
QFrame* make_panel(QWidget* background, const char* name, const char* title) {
    QFrame* f = make_page_panel(background, QString::fromLatin1(name), QString::fromLatin1(title));
    f->setFont(QFont(QStringLiteral("Arial"), 8));
    return f;
}

QString prompt_name(int prompt) {
    return QString::fromLatin1(prompts()[prompt].label);
}

// A command button not taken by a click, so the prompt being edited is still the current one
// when the view-model runs the command; reached by Tab, and by its key from the prompt.
QPushButton* command(QWidget* panel, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, panel);
    button->setObjectName(name);
    button->setAccessibleName(caption);
    button->setFocusPolicy(Qt::TabFocus);
    give_command_key(button);
    return button;
}

class PromptsPage : public Page {
public:
    void build(PageContext& cx) override {
        ed_ = &cx.ed;
        fw_ = &cx.binder.forwarder();
        build_latin(cx);
        build_russian(cx);
        build_keyboard(cx);
    }

    // The Russian panel while Russian is the prompt language.
    QWidget* front_panel() override {
        return ed_->cboLng.selected == static_cast<int>(Language::Russian) ? russian_ : latin_;
    }
    std::vector<QWidget*> panels() override { return {latin_, russian_}; }
    void selected() override {
        fw_->forward([this] { ed_->prompts_tab_selected(); });
    }
    void deselected() override {
        if (ed_->keyboard_open()) fw_->forward([this] { ed_->other_tab_selected(); });
    }
    void resized() override {
        recompute_widths();
        // An enlarged window that now runs under the keyboard pushes it clear again.
        if (keyboard_ && keyboard_->isVisible() &&
            keyboard_->frameGeometry().intersects(keyboard_->parentWidget()->frameGeometry()))
            place_keyboard();
    }

private:
    void build_latin(PageContext& cx) {
        editor::Editor& ed = cx.ed;
        Binder& b = cx.binder;
        latin_ = make_panel(cx.background, "picSet5", "Prompts Edit");
        for (int p = 1; p <= kPromptRows; ++p) {
            auto* label = new QLabel(prompt_name(p), latin_);
            label->setObjectName(QStringLiteral("lblPrompt%1").arg(p));
            label->setAccessibleName(prompt_name(p));
            b.control(label, ed.lblPrompt[p]);
            auto* box = new QLineEdit(latin_);
            box->setObjectName(QStringLiteral("txtPrompt%1").arg(p));
            box->setAccessibleName(prompt_name(p));
            b.text(box, editor::TextRef::prompt(p));
            boxes_[p - 1] = box;
        }
        // The width rule after the boxes have their fonts and limits.
        b.custom(latin_, [this] { recompute_widths(); });
        b.button(command(latin_, QStringLiteral("optDefault"), QStringLiteral("Load Default")),
                 ed.optDefault, [&ed] { ed.load_default_prompt(); });
        static const char* const kCaptions[] = {"Align Left", "Align Center", "Align Right"};
        for (int i = 0; i < 3; ++i)
            b.button(command(latin_, QStringLiteral("optAlign%1").arg(i),
                             QString::fromLatin1(kCaptions[i])),
                     ed.optAlign[i], [&ed, i] { ed.align_prompt(kAligns[i]); });
        place_design(latin_, latin_prompts_design());
        apply_focus_order(latin_, latin_prompts_focus_order());
    }

    void build_russian(PageContext& cx) {
        editor::Editor& ed = cx.ed;
        Binder& b = cx.binder;
        russian_ = make_panel(cx.background, "picSet6", "Prompts Edit (Russian)");
        for (int r = 0; r < kPromptRows; ++r) {
            auto* label = new QLabel(prompt_name(r + 1), russian_);
            label->setObjectName(QStringLiteral("lblRusPrompt%1").arg(r + 1));
            label->setAccessibleName(prompt_name(r + 1));
            b.control(label, ed.lblPrompt[r + 1]);
            auto* row = new PromptCellsRow(r, russian_);
            row->setObjectName(QStringLiteral("Image1Row%1").arg(r));
            row->setAccessibleName(prompt_name(r + 1));
            QObject::connect(row, &PromptCellsRow::cellClicked, row, [this, row](int cell) {
                fw_->forward([this, cell] { ed_->click_cell(cell); });
                // The keyboard follows the cursor into the row above or below.
                const int r = ed_->cursor_cell / PromptCellsRow::kStride;
                if (row->hasFocus() && r != row->row() && rows_[r]->isVisible())
                    rows_[r]->setFocus(Qt::OtherFocusReason);
            });
            // Typed, the keys do exactly what the on-screen keys do.
            QObject::connect(row, &PromptCellsRow::codeTyped, row, [this](int code) {
                fw_->forward([this, code] { ed_->russian_key(code); });
            });
            QObject::connect(row, &PromptCellsRow::backspacePressed, row,
                             [this] { fw_->forward([this] { ed_->russian_backspace(); }); });
            QObject::connect(row, &PromptCellsRow::deletePressed, row,
                             [this] { fw_->forward([this] { ed_->russian_delete(); }); });
            rows_[r] = row;
            b.custom(row, [row, r, &ed] {
                std::array<std::uint8_t, PromptCellsRow::kColumns> codes{};
                for (int c = 0; c < PromptCellsRow::kColumns; ++c)
                    codes[c] = ed.Image1[r * PromptCellsRow::kStride + c];
                const bool here = ed.cursor_cell / PromptCellsRow::kStride == r;
                row->show_cells(codes, here ? ed.cursor_cell % PromptCellsRow::kStride : -1);
            });
        }
        static const char* const kNames[] = {"optRusD", "optRusL", "optRusC", "optRusR"};
        static const char* const kCaptions[] = {"Load Default", "Align Left", "Align Center",
                                                "Align Right"};
        for (int i = 0; i < 4; ++i)
            b.button(command(russian_, QString::fromLatin1(kNames[i]),
                             QString::fromLatin1(kCaptions[i])),
                     ed.optRus[i], [&ed, i] {
                         if (i == 0)
                             ed.russian_load_default();
                         else
                             ed.russian_align(kAligns[i - 1]);
                     });
        place_design(russian_, russian_prompts_design());
        apply_focus_order(russian_, russian_prompts_focus_order());
    }

    void build_keyboard(PageContext& cx) {
        keyboard_ = new RussianKeyboard(cx.background->window());
        QObject::connect(keyboard_, &RussianKeyboard::keyPressed, keyboard_, [this](int code) {
            fw_->forward([this, code] { ed_->russian_key(code); });
        });
        QObject::connect(keyboard_, &RussianKeyboard::closed, keyboard_, [this] {
            // Closed by the operator: the editor forgets it was open.
            if (ed_->keyboard_open()) fw_->forward([this] { ed_->close_keyboard(); });
        });
        cx.binder.custom(keyboard_, [this] {
            if (ed_->keyboard_open() && !keyboard_->isVisible()) {
                if (!placed_) place_keyboard();
                keyboard_->show();
                keyboard_->keyArea()->setFocus(Qt::OtherFocusReason);
            } else if (!ed_->keyboard_open() && keyboard_->isVisible()) {
                keyboard_->hide();
            }
        });
    }

    // First opening: beside the main window (right, below, left, above), so it covers none
    // of the prompts; where the screen has no such room, over the window but clear of the
    // page's command buttons.  Always whole on the screen, its title bar included.
    // Afterwards it stays where the operator puts it.
    void place_keyboard() {
        placed_ = true;
        QWidget* window = keyboard_->parentWidget();
        const QScreen* screen = window->screen();
        if (!screen) return;
        const QRect room = screen->availableGeometry();
        const QRect frame = window->frameGeometry();
        // The keyboard's own frame is not known before it first shows; the window's is close.
        const QMargins decor =
            keyboard_->isVisible()
                ? QMargins(keyboard_->x() - keyboard_->frameGeometry().x(),
                           keyboard_->y() - keyboard_->frameGeometry().y(),
                           keyboard_->frameGeometry().right() - keyboard_->geometry().right(),
                           keyboard_->frameGeometry().bottom() - keyboard_->geometry().bottom())
                : QMargins(window->x() - frame.x(), window->y() - frame.y(),
                           frame.right() - window->geometry().right(),
                           frame.bottom() - window->geometry().bottom());
        // A window manager that has not told its frame yet: a title bar as the style draws one.
        const int title = keyboard_->style()->pixelMetric(QStyle::PM_TitleBarHeight);
        const QMargins frame_or_guess = decor.top() > 0 ? decor : QMargins(4, title + 4, 4, 4);
        const QSize outer = keyboard_->size().grownBy(frame_or_guess);
        QRect commands;
        for (QPushButton* b : russian_->findChildren<QPushButton*>())
            commands |= QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
        auto on_screen = [&](QPoint at) {
            at.setX(std::clamp(at.x(), room.left(),
                               std::max(room.left(), room.right() + 1 - outer.width())));
            at.setY(std::clamp(at.y(), room.top(),
                               std::max(room.top(), room.bottom() + 1 - outer.height())));
            return QRect(at, outer);
        };
        const QPoint gap(8, 8);
        const QRect candidates[] = {
            on_screen({frame.right() + gap.x(), frame.top()}),
            on_screen({frame.right() - outer.width(), frame.bottom() + gap.y()}),
            on_screen({frame.left() - gap.x() - outer.width(), frame.top()}),
            on_screen({frame.right() - outer.width(), frame.top() - gap.y() - outer.height()}),
            on_screen(room.topLeft()),
            on_screen({room.right(), room.top()}),
            on_screen({room.left(), room.bottom()}),
            on_screen({room.right(), room.bottom()}),
        };
        // The least of the window covered, never the commands where another place spares them.
        auto cost = [&](const QRect& r) {
            const QRect over = r & frame;
            const qint64 area = qint64(over.width()) * over.height();
            return (r.intersects(commands) ? (qint64(1) << 40) : 0) + area;
        };
        const QRect* best = &candidates[0];
        for (const QRect& c : candidates)
            if (cost(c) < cost(*best)) best = &c;
        // A window moves by its frame.
        keyboard_->move(best->topLeft());
    }

    void recompute_widths() {
        for (int p = 1; p <= kPromptRows; ++p) apply_prompt_width(boxes_[p - 1], ed_->txtPrompt[p]);
    }

    editor::Editor* ed_ = nullptr;
    Forwarder* fw_ = nullptr;
    QFrame* latin_ = nullptr;
    QFrame* russian_ = nullptr;
    std::array<QLineEdit*, kPromptRows> boxes_{};
    std::array<PromptCellsRow*, kPromptRows> rows_{};
    RussianKeyboard* keyboard_ = nullptr;
    bool placed_ = false;
};

}  // namespace

std::unique_ptr<Page> make_prompts_page() {
    return std::make_unique<PromptsPage>();
}

}  // namespace qrv47::ui
