#include "ui/bound_line_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QSignalBlocker>

#include "ui/page_binding.h"

namespace qrv47::ui {

BoundLineEdit::BoundLineEdit(editor::Editor& ed, editor::TextRef ref, QWidget* parent)
    : QLineEdit(parent), ed_(ed), ref_(ref) {
    // Typing lands in the view-model at once, so a focus change validates what is shown.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QByteArray bytes = text.toLatin1();
        ed_.text_box(ref_).text.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    });
}

void BoundLineEdit::render() {
    const editor::TextBox& box = ed_.text_box(ref_);
    const QSignalBlocker block(this);
    render_control(this, box);
    setMaxLength(box.max_length > 0 ? box.max_length : 32767);
    const QString text = latin1(box.text);
    if (this->text() != text) setText(text);
}

namespace {
// A message box or another window taking the keyboard is not the operator leaving the box:
// the entry validates only when the focus moves within the window.
bool window_switch(const QFocusEvent* event) {
    return event->reason() == Qt::ActiveWindowFocusReason ||
           event->reason() == Qt::PopupFocusReason;
}
}  // namespace

void BoundLineEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (ed_.focused() == ref_) return;
    ed_.focus(ref_);
    emit forwarded();
}

void BoundLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (window_switch(event)) return;
    // Focus moving to another bound box is that box's focus-in; anything else is the
    // background taking it.
    if (ed_.focused() == ref_) {
        ed_.focus_background();
        emit forwarded();
    }
}

void BoundLineEdit::sync_focus() {
    if (ed_.focused() == ref_ && !hasFocus() && isVisible()) setFocus(Qt::OtherFocusReason);
}

void BoundLineEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                        ? editor::kKeyEnter
                    : event->text().isEmpty() ? 0
                                              : event->text().at(0).unicode();
    if (ed_.key_pressed(ref_, key)) {
        emit forwarded();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void BoundLineEdit::keyReleaseEvent(QKeyEvent* event) {
    QLineEdit::keyReleaseEvent(event);
    const int key = event->text().isEmpty() ? 0 : event->text().at(0).unicode();
    ed_.key_released(ref_, key);
    emit forwarded();
}

}  // namespace qrv47::ui
