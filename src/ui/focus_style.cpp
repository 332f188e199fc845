/*
 * Gives every control the Fusion look, then adds a focus frame to check boxes without text,
 * because Fusion marks focus only round a box's text.
 */
#include "ui/focus_style.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionButton>

namespace qrv47::ui {

FocusStyle::FocusStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_CheckBox) return;
    const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
    // Only a focused check box with empty text gets the extra frame; one with text keeps Fusion's
    // own mark.
    if (!button || !button->text.isEmpty() || !(option->state & State_HasFocus)) return;
    const QRect box = subElementRect(SE_CheckBoxIndicator, option, widget);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(QPen(option->palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    // Moving the indicator's top-left out by one pixel sets the 2-pixel pen just outside the box.
    painter->drawRect(box.adjusted(-1, -1, 0, 0));
    painter->restore();
}

}  // namespace qrv47::ui
