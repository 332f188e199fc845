#include "ui/bindings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalBlocker>

#include "image/pc_text.h"
#include "ui/controls/ncommand.h"

namespace qrv47::ui {

// The view-model's texts are PC characters (code page 1252, the euro sign at 0x80 and so on);
// the conversion is the one the command-line tool uses too.
QString from_pc(const std::string& bytes) {
    return QString::fromStdString(pc_to_utf8(bytes));
}

std::string to_pc(const QString& text) {
    const PcText pc = utf8_to_pc(text.toStdString());
    if (pc.ok()) return pc.bytes;
    // Keystrokes the set cannot hold are refused before they reach a box; anything else
    // (a paste) keeps what Latin-1 can say.
    const QByteArray b = text.toLatin1();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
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
                if (ed_.busy()) break;
                // Another box that refused its entry keeps the focus (the window gives it back
                // at once); asking it to let go again would repeat its message.
                if (ed_.focused() && ed_.focused() != box_) break;
                if (ed_.focused() != box_) fw_.forward([this] { ed_.focus(box_); });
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
                if (outside_pc_set(k)) {
                    // A character the image cannot hold: said so, and not typed.
                    const std::string typed = k->text().toStdString();
                    fw_.forward([&] { (void)ed_.accept_unicode(typed); });
                    return true;
                }
                const int code = key_code(k);
                if (code < 0) break;
                bool swallowed = false;
                fw_.forward([&] {
                    if (ed_.focused() != box_) ed_.focus(box_);
                    swallowed = ed_.key_pressed(box_, code);
                });
                if (swallowed || ed_.focused() != box_) return true;
                // Let the box insert the character, then hand its text to the view-model.
                const QString before = w_->text();
                w_->event(e);
                if (w_->text() != before) ed_.text_box(box_).text = to_pc(w_->text());
                return true;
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
    // The character a key types, as the view-model's key events count them; -1 for keys
    // that only move the cursor.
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
        return unicode_to_pc(t.at(0).unicode());
    }
    // A printable keystroke whose character the PC set has not (a Cyrillic letter, say).
    static bool outside_pc_set(const QKeyEvent* k) {
        const QString t = k->text();
        if (t.isEmpty() || !(t.at(0).isPrint() || t.at(0).isSurrogate())) return false;
        return !utf8_to_pc(t.toStdString()).ok();
    }

    QLineEdit* w_;
    editor::Editor& ed_;
    Forwarder& fw_;
    editor::TextRef box_;
};

}  // namespace

void Binder::label(QLabel* w, const editor::Label& c) {
    add(w, [w, &c] {
        render_common(w, c);
        const QString t = from_pc(c.text);
        if (w->text() != t) w->setText(t);
        w->setAccessibleName(t);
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
    });
}

void Binder::control(QWidget* w, const editor::Control& c) {
    add(w, [w, &c] { render_common(w, c); });
}

void Binder::button(QWidget* w, const editor::Control& c, std::function<void()> click) {
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        QObject::connect(b, &QAbstractButton::clicked, w, [this, click] { fw_.forward(click); });
    else if (auto* n = qobject_cast<Ncommand*>(w))
        QObject::connect(n, &Ncommand::clicked, w, [this, click] { fw_.forward(click); });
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

}  // namespace qrv47::ui
