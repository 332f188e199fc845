#include "ui/russian_keyboard.h"

#include <qdrawutil.h>
#include <QCloseEvent>
#include <QPainter>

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
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(key_name(code));
    setAccessibleDescription(QStringLiteral("Enters code %1").arg(code));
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
}

RussianKeyboard::RussianKeyboard(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Russian Keyboard"));
    setAccessibleName(windowTitle());
    setFixedSize(to_pixels(kKeyboardWidthTwips), to_pixels(kKeyboardHeightTwips));

    area_ = new QWidget(this);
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
        connect(key, &QAbstractButton::clicked, this, [this, code = k.code] {
            emit keyPressed(code);
            area_->setFocus();
        });
        keys_.push_back(key);
    }
}

GlyphKey* RussianKeyboard::key(std::uint8_t code) const {
    for (GlyphKey* k : keys_)
        if (k->code() == code) return k;
    return nullptr;
}

void RussianKeyboard::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    emit closed();
}

}  // namespace qrv47::ui
