#include "ui/bindings.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QTimer>

#include "image/pc_text.h"
#include "ui/controls/press_button.h"

namespace qrv47::ui {

QString from_pc(const std::string& bytes) {
    return QString::fromStdString(pc_to_utf8(bytes));
}

PcText to_pc(const QString& text) {
    return typed_text_to_pc(text.toStdString());
}

namespace {

void render_common(QWidget* w, const editor::Control& c) {
    if (w->isVisibleTo(w->parentWidget()) != c.visible) w->setVisible(c.visible);
    if (w->isEnabled() != c.enabled) w->setEnabled(c.enabled);
    // Fixed tooltips of the window stay; the view-model's own tooltips follow it.
    if (!c.tooltip.empty()) {
        const QString tip = from_pc(c.tooltip);
        if (w->toolTip() != tip) w->setToolTip(tip);
    }
}

// The operator's keys and focus changes in a text box, as the view-model's events.  The box
// itself inserts the characters the view-model lets through; its text then goes into the
// view-model's box before anything else runs.
class TextBoxEvents : public QObject {
public:
    TextBoxEvents(QLineEdit* w, editor::Editor& ed, Forwarder& fw, editor::TextRef box)
        : QObject(w), w_(w), ed_(ed), fw_(fw), box_(box) {}

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        switch (e->type()) {
            case QEvent::FocusIn: {
                if (QAccessible::isActive()) {
                    // A screen reader must hear the box take the focus before a number box
                    // empties itself: emptied first, the change moves the reader's focus
                    // there silently and the box is never announced.
                    QTimer::singleShot(0, w_, [this] {
                        if (w_->hasFocus()) take_focus();
                    });
                    break;
                }
                take_focus();
                break;
            }
            case QEvent::FocusOut: {
                const auto reason = static_cast<QFocusEvent*>(e)->reason();
                // A menu opening or a message box taking over is not the operator leaving
                // the box; the Pager commands commit the entry themselves.
                if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason) break;
                if (!ed_.busy() && ed_.focused() == box_)
                    fw_.forward([this] { ed_.focus_background(); });
                break;
            }
            case QEvent::KeyPress: {
                auto* k = static_cast<QKeyEvent*>(e);
                const int code = key_code(k);
                if (code == kNotInCharacterSet) {
                    // Refused with a message that names the character; nothing is typed.
                    fw_.forward([&] { ed_.type_unicode(box_, k->text().toStdString()); });
                    return true;
                }
                // Cursor keys and shortcuts are the box's own; what they change arrives as an
                // edit of its text.
                if (code < 0) break;
                bool swallowed = false;
                fw_.forward([&] {
                    if (ed_.focused() != box_) ed_.focus(box_);
                    swallowed = ed_.key_pressed(box_, code);
                });
                if (swallowed || ed_.focused() != box_) return true;
                // The box inserts the character; its edit hands the text to the view-model.
                break;
            }
            case QEvent::KeyRelease: {
                auto* k = static_cast<QKeyEvent*>(e);
                if (k->isAutoRepeat()) break;
                const int code = key_code(k);
                if (code < 0) break;
                fw_.forward([&] { ed_.key_released(box_, code); });
                break;
            }
            default:
                break;
        }
        return false;
    }

private:
    void take_focus() {
        if (ed_.busy()) return;
        // Another box that refused its entry keeps the focus (the window gives it back at
        // once); asking it to let go again would repeat its message.
        if (ed_.focused() && ed_.focused() != box_) return;
        if (ed_.focused() != box_) fw_.forward([this] { ed_.focus(box_); });
    }

    static constexpr int kNotInCharacterSet = -2;
    // The character a key types, as the view-model's key events count them (its PC character
    // code); -1 for keys that type nothing.
    static int key_code(const QKeyEvent* k) {
        switch (k->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                return editor::kKeyEnter;
            case Qt::Key_Backspace:
                return 8;
            case Qt::Key_Delete:
                return 127;
            default:
                break;
        }
        const QString t = k->text();
        if (t.isEmpty() || !t.at(0).isPrint()) return -1;
        const int pc = unicode_to_pc(t.at(0).unicode());
        return pc < 0 ? kNotInCharacterSet : pc;
    }

    QLineEdit* w_;
    editor::Editor& ed_;
    Forwarder& fw_;
    editor::TextRef box_;
};

}  // namespace

void Binder::label(QLabel* w, const editor::Label& c) {
    // A label is heard as its text; while empty, as what it shows (the name it was given).
    const QString what = w->accessibleName();
    add(w, [w, &c, what] {
        render_common(w, c);
        const QString t = from_pc(c.text);
        if (w->text() != t) w->setText(t);
        w->setAccessibleName(t.isEmpty() ? what : t);
        if (c.colour != Rgb{}) {
            QPalette p = w->palette();
            p.setColor(QPalette::WindowText, QColor(c.colour.r, c.colour.g, c.colour.b));
            w->setPalette(p);
        } else {
            w->setPalette(QPalette());
        }
    });
}

void Binder::check(QCheckBox* w, const editor::CheckBox& c, std::function<void()> click) {
    QObject::connect(w, &QCheckBox::clicked, w, [this, click] { fw_.forward(click); });
    add(w, [w, &c] {
        render_common(w, c);
        const QString t = from_pc(c.caption);
        if (w->text() != t) w->setText(t);
        if (w->accessibleName().isEmpty()) w->setAccessibleName(t);
        w->setChecked(c.checked);
    });
}

void Binder::combo(QComboBox* w, const editor::ComboBox& c, std::function<void(int)> choose) {
    QObject::connect(w, qOverload<int>(&QComboBox::activated), w,
                     [this, choose](int entry) { fw_.forward([&] { choose(entry); }); });
    add(w, [w, &c] {
        render_common(w, c);
        bool same = w->count() == static_cast<int>(c.entries.size());
        for (int i = 0; same && i < w->count(); ++i)
            same = w->itemText(i) == from_pc(c.entries[static_cast<std::size_t>(i)]);
        if (!same) {
            w->clear();
            for (const auto& e : c.entries) w->addItem(from_pc(e));
        }
        w->setCurrentIndex(c.selected);
    });
}

void Binder::text(QLineEdit* w, editor::TextRef box) {
    w->installEventFilter(new TextBoxEvents(w, ed_, fw_, box));
    // Whatever changed the box's text (a key, a paste, an undo), the view-model's box holds
    // it before anything else runs; text the character set cannot hold is refused.
    QObject::connect(w, &QLineEdit::textEdited, w, [this, box](const QString& text) {
        if (ed_.busy()) return;
        const PcText pc = to_pc(text);
        if (pc.ok())
            ed_.edit_text(box, pc.bytes);
        else
            fw_.forward([&] { ed_.type_unicode(box, text.toStdString()); });
    });
    texts_.emplace_back(box, w);
    const editor::TextBox& c = ed_.text_box(box);
    add(w, [w, &c] {
        render_common(w, c);
        const QString t = from_pc(c.text);
        if (w->text() != t) w->setText(t);
        // Setting the limit sets the text again, which would drop the operator's selection
        // and cursor on every key.
        const int limit = c.max_length > 0 ? c.max_length : 32767;
        if (w->maxLength() != limit) w->setMaxLength(limit);
        // A number box empty for a new entry tells a reader the value it holds, before the
        // help its tooltip gives.
        QString was;
        if (!c.stored.empty()) {
            was = QStringLiteral("was ") + from_pc(c.stored);
            if (!w->toolTip().isEmpty()) was += QStringLiteral("; ") + w->toolTip();
        }
        if (w->accessibleDescription() != was) w->setAccessibleDescription(was);
    });
}

void Binder::control(QWidget* w, const editor::Control& c) {
    add(w, [w, &c] { render_common(w, c); });
}

void Binder::button(QWidget* w, const editor::Control& c, std::function<void()> click) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        QObject::connect(b, &QAbstractButton::clicked, w, [this, click] { fw_.forward(click); });
    else if (auto* p = qobject_cast<PressButton*>(w))
        QObject::connect(p, &PressButton::clicked, w, [this, click] { fw_.forward(click); });
    control(w, c);
}

void Binder::progress(QWidget* w, const editor::ProgressBar& c) {
    auto* bar = static_cast<QProgressBar*>(w);
    add(bar, [bar, &c] {
        render_common(bar, c);
        bar->setMaximum(c.maximum);
        // Values beyond the maximum show as a full bar.
        bar->setValue(std::min(c.value, c.maximum));
    });
}

void Binder::add(QWidget* w, std::function<void()> render) {
    renderers_.emplace_back(w, std::move(render));
}

void Binder::render() {
    for (auto& [w, render] : renderers_) {
        // Rendering is not the operator: no widget may report it as an event.
        const QSignalBlocker blocked(w);
        render();
    }
}

QLineEdit* Binder::text_widget(editor::TextRef box) const {
    for (const auto& [ref, w] : texts_)
        if (ref == box) return w;
    return nullptr;
}

void name_for_accessibility(QWidget* root) {
    QList<QWidget*> widgets{root};
    widgets << root->findChildren<QWidget*>();
    for (QWidget* w : widgets) {
        if (w->objectName().isEmpty() || !w->accessibleName().isEmpty()) continue;
        QString name;
        if (auto* l = qobject_cast<QLabel*>(w))
            name = l->text();
        else if (auto* g = qobject_cast<QGroupBox*>(w))
            name = g->title();
        else if (w->isWindow())
            name = w->windowTitle();
        name = name.simplified().replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (!name.isEmpty()) w->setAccessibleName(name);
    }
}

}  // namespace qrv47::ui
