#pragma once
// The small round close button of the dialogs: always 17 x 18 pixels.

#include <QWidget>

namespace qrv47::ui {

class CloseButton : public QWidget {
    Q_OBJECT
public:
    explicit CloseButton(QWidget* parent = nullptr);
    bool pressed() const { return pressed_; }
    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    bool pressed_ = false;
};

}  // namespace qrv47::ui
