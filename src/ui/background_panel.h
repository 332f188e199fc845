#pragma once
// The panel behind everything (picTabBack): a small pattern tiled over its whole area, drawn
// at run time.  The mouse moving over it takes the keyboard focus, so that an edit box being
// typed in validates its entry.

#include <QPixmap>
#include <QWidget>

namespace qrv47::ui {

class BackgroundPanel : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundPanel(QWidget* parent = nullptr);
    const QPixmap& tile() const { return tile_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;

private:
    QPixmap tile_;
};

}  // namespace qrv47::ui
