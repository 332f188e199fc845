#pragma once
// The program's look: Fusion, with a focus mark that shows on every control.  Fusion marks a
// focused check box by a frame round its text; a check box without text (the capcodes' "ON"
// boxes, whose caption is a label beside them) would show no focus at all, so it gets a frame
// round its box instead.

#include <QProxyStyle>

namespace qrv47::ui {

class FocusStyle : public QProxyStyle {
public:
    FocusStyle();
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

}  // namespace qrv47::ui
