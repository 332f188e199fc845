#pragma once
// The contrast slider: a groove and a square-edged thumb that moves in steps of 15 twips.
// Presses and drags raise changed(); so does every assignment to the value, which the window
// does with signals blocked when it re-renders from the view-model.  With the keyboard focus
// the arrow keys move it by one, Page Up and Page Down by a page, Home and End to its ends,
// each key an assignment of the value like a step of the mouse.

#include <QColor>
#include <QWidget>

#include "ui/controls/slider_model.h"

namespace qrv47::ui {

class Slider : public QWidget {
    Q_OBJECT
public:
    explicit Slider(QWidget* parent = nullptr);

    int minimum() const { return model_.minimum(); }
    int maximum() const { return model_.maximum(); }
    int value() const { return model_.value(); }
    int sliderWidth() const { return model_.slider_width(); }
    int orientation() const { return model_.orientation(); }
    int borderStyle() const { return border_style_; }
    QColor sliderColor() const { return colour_; }
    const SliderModel& model() const { return model_; }

    void setMinimum(int m);
    void setMaximum(int m);
    void setValue(int v);
    void setSliderWidth(int twips);
    void setOrientation(int o);
    // 0 no border; otherwise the edge styles 5 raised, 10 sunken, 6 etched, 9 bump.
    void setBorderStyle(int style);
    void setSliderColor(const QColor& colour);

    QSize sizeHint() const override { return {77, 20}; }
    // A quarter of the range, at least one.
    int pageStep() const;

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // After every press, drag step and assignment: repaint and raise changed().
    void moved();
    double along_track(const QPointF& p) const;
    QRectF thumb_rect() const;

    SliderModel model_;
    int border_style_ = 0;
    QColor colour_;
    bool dragging_ = false;
};

}  // namespace qrv47::ui
