#include "ui/glyphs.h"

#include <QFont>
#include <QPainter>

#include "image/russian_keys.h"

namespace qrv47::ui {

QString pager_glyph_text(std::uint8_t code) {
    const auto glyph = russian_key_glyph(code);
    if (!glyph) return {};
    const char32_t c = *glyph;
    return QString::fromUcs4(&c, 1);
}

QString pager_reading_text(const std::uint8_t* codes, int count) {
    QString text;
    for (int i = 0; i < count; ++i) {
        const char32_t c = russian_key_reading(codes[i]).value_or(U'\uFFFD');
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

std::optional<std::uint8_t> pager_code_typed(const QString& text) {
    const QList<uint> chars = text.toUcs4();
    if (chars.size() != 1) return std::nullopt;
    return russian_key_for(static_cast<char32_t>(chars.front()));
}

void draw_pager_glyph(QPainter& painter, const QRectF& cell, std::uint8_t code) {
    const QString text = pager_glyph_text(code);
    if (text.isEmpty()) {
        const double side = cell.height() * 0.4;
        painter.save();
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(
            QRectF(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side));
        painter.restore();
        return;
    }
    if (text == QLatin1String(" ")) return;
    // The pager's LCD letters are bold capitals; a sans face with Cyrillic coverage sized to
    // the cell keeps the accents of Ё and Й inside it.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // Wide letters (Ж, Ш, Ю) must fit a narrow cell too.
    font.setPixelSize(qMax(6, static_cast<int>(qMin(cell.height() * 0.72, cell.width() * 0.9))));
    painter.save();
    painter.setFont(font);
    painter.drawText(cell, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace qrv47::ui
