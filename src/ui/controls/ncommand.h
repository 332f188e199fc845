#pragma once
// A captioned button drawn as a steel-blue bar, lighter while pressed, with caption colours
// for the released, pressed and disabled states.

#include <cstdint>

#include "ui/controls/press_button.h"

namespace qrv47::ui {

class Ncommand : public PressButton {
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
    // The caption's colour and place as drawn now.
    std::uint32_t captionColour() const;
    QRect captionRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
    std::uint32_t up_;
    std::uint32_t down_;
};

// 0x00BBGGRR to a colour.
QColor from_bgr(std::uint32_t colour);

}  // namespace qrv47::ui
