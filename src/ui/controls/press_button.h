#pragma once
// What the picture-faced buttons share: pressed between button-down and button-up wherever
// the pointer is, `clicked` for a complete left click over the button (or Enter or Space
// while it has the keyboard).

#include <QWidget>

namespace qrv47::ui {

class PressButton : public QWidget {
    Q_OBJECT
public:
    explicit PressButton(QWidget* parent = nullptr);
    bool pressed() const { return pressed_; }
    // A complete click, as a screen reader's press action asks for it; nothing while disabled.
    void click();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void changeEvent(QEvent*) override;
    // The face shows whether the button has the keyboard.
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    bool pressed_ = false;
};

}  // namespace qrv47::ui
