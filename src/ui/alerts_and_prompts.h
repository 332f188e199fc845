#pragma once
// The "Alerts and Status" and "Prompts Edit" pages with the on-screen Russian keyboard, as
// the main window holds them: it renders them, tells them which tab is in front, and
// re-renders everything when they report a forwarded event.

#include <QObject>

#include "editor/editor.h"

class QWidget;

namespace qrv47::ui {

class AlertsPage;
class LatinPromptsPage;
class RussianPromptsPage;
class RussianKeyboard;

class AlertsAndPrompts : public QObject {
    Q_OBJECT
public:
    // The pages become children of `pages_parent`; the keyboard a tool window of `window`.
    AlertsAndPrompts(editor::Editor& ed, QWidget* pages_parent, QWidget* window);
    ~AlertsAndPrompts() override;

    AlertsPage* alerts() const { return alerts_; }
    LatinPromptsPage* latin() const { return latin_; }
    RussianPromptsPage* russian() const { return russian_; }
    RussianKeyboard* keyboard() const { return keyboard_; }

    // The tab buttons: "Prompts Edit" brings the Latin or the Russian page to the front and
    // opens or closes the keyboard; the other tabs close it.  Returns the page now in front.
    QWidget* prompts_tab_selected();
    void other_tab_selected();

    void render();
    // After the window has scaled every control: the prompt editors' width rule.
    void after_resize();

signals:
    void forwarded();

private:
    editor::Editor& ed_;
    AlertsPage* alerts_;
    LatinPromptsPage* latin_;
    RussianPromptsPage* russian_;
    RussianKeyboard* keyboard_;
};

}  // namespace qrv47::ui
