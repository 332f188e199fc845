/*
 * Sets a prompt box to Courier New with a typewriter hint and with bold taken from the model, then
 * sizes its width to model.width_spaces spaces of that font. Added to that are the text margins,
 * the style's frame width on each side and 4 pixels. The font and the width are each set only when
 * they differ.
 */
#include "ui/prompt_width.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace qrv47::ui {

void apply_prompt_width(QLineEdit* box, const editor::PromptBox& model) {
    QFont font = box->font();
    if (font.family() != QLatin1String("Courier New"))
        font.setFamily(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setBold(model.bold);
    if (box->font() != font) box->setFont(font);
    const int spaces =
        QFontMetrics(font).horizontalAdvance(QString(model.width_spaces, QLatin1Char(' ')));
    // The frame and the text margins come on top of the text area.
    QStyleOptionFrame option;
    option.initFrom(box);
    const QMargins margins = box->textMargins();
    const int frame = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    // For example, 22 spaces at 7 px each, no margins and a frame of 1 give 154 + 2 + 4 = 160
    // pixels.
    const int width = spaces + margins.left() + margins.right() + 2 * frame + 4;
    if (box->width() != width) box->resize(width, box->height());
}

}  // namespace qrv47::ui
