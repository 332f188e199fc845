#pragma once
// An edit box that keeps nothing itself: what is typed goes into the view-model's box, focus
// changes and keys are forwarded, and render() shows the view-model's text.

#include <QLineEdit>
#include <functional>

#include "editor/editor.h"

namespace qrv47::ui {

class BoundLineEdit : public QLineEdit {
    Q_OBJECT
public:
    BoundLineEdit(editor::Editor& ed, editor::TextRef ref, QWidget* parent);

    editor::TextRef ref() const { return ref_; }
    void render();
    // Takes the keyboard focus when the view-model says this box has it (a refused entry, an
    // aligned prompt).
    void sync_focus();

signals:
    // An operator event reached the view-model; the window re-renders.
    void forwarded();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    editor::Editor& ed_;
    editor::TextRef ref_;
};

}  // namespace qrv47::ui
