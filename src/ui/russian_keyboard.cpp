#include "ui/russian_keyboard.h"

#include <qdrawutil.h>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <cstdlib>

#include "image/russian_keys.h"
#include "ui/glyphs.h"
#include "ui/layout/design.h"

namespace qrv47::ui {

namespace {

constexpr int kKey = 216;  // a key is 216 twips square, the space key twice as wide
constexpr int kRowHeight = 216;

QString key_name(std::uint8_t code) {
    if (code == 32) return QStringLiteral("Space");
    return pager_glyph_text(code);
}

}  // namespace

const std::vector<KeyPlace>& russian_keyboard_places() {
    static const std::vector<KeyPlace> places = [] {
        std::vector<KeyPlace> v;
        const auto& rows = russian_keyboard_rows();
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            // Rows 1, 3 and 5 start flush left with keys 220 twips apart; rows 2, 4 and 6 are
            // indented half a key with keys 218 apart.
            const bool indented = r % 2 == 1;
            int left = indented ? 108 : 0;
            const int step = indented ? 218 : 220;
            for (std::uint8_t code : rows[r]) {
                const int width = code == 32 ? 2 * kKey : kKey;
                v.push_back({code, left, r * kRowHeight, width, kRowHeight});
                left += code == 32 ? 2 * step : step;
            }
        }
        return v;
    }();
    return places;
}

GlyphKey::GlyphKey(std::uint8_t code, QWidget* parent) : QAbstractButton(parent), code_(code) {
    setFocusPolicy(Qt::TabFocus);
    // Heard as the letter it enters in Russian text (the key showing H is "Н"), as the rows
    // read; the tooltip names what it shows.
    setAccessibleName(code == 32 ? key_name(code) : pager_reading_text(&code, 1));
    setToolTip(key_name(code));
}

void GlyphKey::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool down = isDown();
    p.fillRect(rect(), palette().color(QPalette::Button));
    qDrawWinButton(&p, rect(), palette(), down);
    p.setPen(palette().color(isEnabled() ? QPalette::ButtonText : QPalette::Mid));
    QRectF face = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (down) face.translate(1, 1);
    draw_pager_glyph(p, face, code_);
    if (hasFocus()) {
        p.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }
}

void GlyphKey::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->ignore();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

RussianKeyboard::RussianKeyboard(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Russian Keyboard"));
    setAccessibleName(windowTitle());
    setFixedSize(to_pixels(kKeyboardWidthTwips), to_pixels(kKeyboardHeightTwips));
    // The prompt grid keeps the keyboard focus when the window opens beside it.
    setAttribute(Qt::WA_ShowWithoutActivating);

    area_ = new QFrame(this);
    area_->setObjectName(QStringLiteral("Picture1"));
    area_->setAccessibleName(QStringLiteral("Russian keys"));
    area_->setFocusPolicy(Qt::StrongFocus);
    area_->setGeometry(rect());

    for (const KeyPlace& k : russian_keyboard_places()) {
        auto* key = new GlyphKey(k.code, area_);
        key->setObjectName(QStringLiteral("Command1_%1").arg(k.code));
        const int left = to_pixels(k.left), top = to_pixels(k.top);
        key->setGeometry(left, top, to_pixels(k.left + k.width) - left,
                         to_pixels(k.top + k.height) - top);
        connect(key, &QAbstractButton::clicked, this, [this, key, code = k.code] {
            emit keyPressed(code);
            // A key pressed from the keyboard keeps the focus; a click leaves it to the area.
            if (!key->hasFocus()) area_->setFocus();
        });
        keys_.push_back(key);
    }
}

GlyphKey* RussianKeyboard::key(std::uint8_t code) const {
    for (GlyphKey* k : keys_)
        if (k->code() == code) return k;
    return nullptr;
}

void RussianKeyboard::keyPressEvent(QKeyEvent* event) {
    // Up and Down go to the nearest key of the row above or below.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) &&
        event->modifiers() == Qt::NoModifier) {
        auto* from = qobject_cast<GlyphKey*>(focusWidget());
        if (from) {
            const int dy = event->key() == Qt::Key_Up ? -from->height() : from->height();
            const QPoint target = from->geometry().center() + QPoint(0, dy);
            GlyphKey* best = nullptr;
            int best_distance = 0;
            for (GlyphKey* k : keys_) {
                if (target.y() < k->geometry().top() || target.y() > k->geometry().bottom())
                    continue;
                const int d = std::abs(k->geometry().center().x() - target.x());
                if (!best || d < best_distance) best = k, best_distance = d;
            }
            if (best) best->setFocus(Qt::TabFocusReason);
        }
        return;
    }
    // A typed letter presses the key that enters it.
    if ((event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) == Qt::NoModifier &&
        !event->text().isEmpty() && event->text().at(0).isPrint()) {
        if (const auto code = pager_code_typed(event->text()))
            emit keyPressed(*code);
        else
            QApplication::beep();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RussianKeyboard::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

}  // namespace qrv47::ui
