#pragma once
// A captioned button drawn as a steel-blue bar, lighter while pressed, with caption colours
// for the released, pressed and disabled states.

#include <QWidget>
#include <cstdint>

namespace qrv47::ui {

class Ncommand : public QWidget {
    Q_OBJECT
public:
    explicit Ncommand(const QString& caption = QStringLiteral("Ncommand"),
                      QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    // Colours as 0x00BBGGRR.  The down colour shows from the next press on; the up colour at
    // once, also while disabled (where it shows again on enabling).
    void setUpColor(std::uint32_t colour);
    void setDnColor(std::uint32_t colour) { down_ = colour; }
    std::uint32_t upColor() const { return up_; }
    std::uint32_t dnColor() const { return down_; }
    bool pressed() const { return pressed_; }
    // The caption's colour and place as drawn now.
    std::uint32_t captionColour() const;
    QRect captionRect() const;

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void changeEvent(QEvent*) override;

private:
    QString caption_;
    std::uint32_t up_;
    std::uint32_t down_;
    bool pressed_ = false;
};

// 0x00BBGGRR to a colour.
QColor from_bgr(std::uint32_t colour);

}  // namespace qrv47::ui
