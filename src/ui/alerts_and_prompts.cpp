/*
 * Creates the alerts page, both prompt pages and the Russian keyboard, and relays every page's
 * forwarded signal as its own. Keyboard keys and closing go to the editor first. The tab methods
 * tell the editor which tab is in front and then render. render brings the keyboard's visibility
 * in line with the editor's keyboard_open.
 */
#include "ui/alerts_and_prompts.h"

#include "ui/alerts_page.h"
#include "ui/prompt_pages.h"
#include "ui/russian_keyboard.h"

namespace qrv47::ui {

AlertsAndPrompts::AlertsAndPrompts(editor::Editor& ed, QWidget* pages_parent, QWidget* window)
    : QObject(pages_parent),
      ed_(ed),
      alerts_(new AlertsPage(ed, pages_parent)),
      latin_(new LatinPromptsPage(ed, pages_parent)),
      russian_(new RussianPromptsPage(ed, pages_parent)),
      keyboard_(new RussianKeyboard(window)) {
    // String-based connections, because the pages are handled here as plain QObjects; each relays
    // a signal straight to a signal.
    for (QObject* page : {static_cast<QObject*>(alerts_), static_cast<QObject*>(latin_),
                          static_cast<QObject*>(russian_)})
        connect(page, SIGNAL(forwarded()), this, SIGNAL(forwarded()));
    connect(keyboard_, &RussianKeyboard::keyPressed, this, [this](int code) {
        ed_.russian_key(code);
        emit forwarded();
    });
    connect(keyboard_, &RussianKeyboard::closed, this, [this] {
        if (!ed_.keyboard_open()) return;  // closed by the window itself
        ed_.close_keyboard();
        emit forwarded();
    });
}

AlertsAndPrompts::~AlertsAndPrompts() = default;

QWidget* AlertsAndPrompts::prompts_tab_selected() {
    ed_.prompts_tab_selected();
    // The editor decides which prompt page is in front; the other is hidden so only one shows, and
    // the front one is raised and focused.
    QWidget* front = ed_.russian_page_shown() ? static_cast<QWidget*>(russian_) : latin_;
    QWidget* back = front == russian_ ? static_cast<QWidget*>(latin_) : russian_;
    back->hide();
    front->show();
    front->raise();
    front->setFocus();
    render();
    return front;
}

void AlertsAndPrompts::other_tab_selected() {
    ed_.other_tab_selected();
    render();
}

void AlertsAndPrompts::render() {
    alerts_->render();
    latin_->render();
    russian_->render();
    // The keyboard is shown only when the editor says it is open and it is hidden. Focus moves to
    // its key area only at that moment, not on every render.
    if (ed_.keyboard_open() && !keyboard_->isVisible()) {
        keyboard_->show();
        keyboard_->keyArea()->setFocus();
    } else if (!ed_.keyboard_open() && keyboard_->isVisible()) {
        keyboard_->hide();
    }
}

void AlertsAndPrompts::after_resize() {
    latin_->recompute_widths();
}

}  // namespace qrv47::ui
