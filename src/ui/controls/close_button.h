#pragma once
// The small round close button of the dialogs: always 17 x 18 pixels.

#include "ui/controls/press_button.h"

namespace qrv47::ui {

class CloseButton : public PressButton {
    Q_OBJECT
public:
    explicit CloseButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
};

}  // namespace qrv47::ui
