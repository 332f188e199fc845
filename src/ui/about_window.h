#pragma once
// The About window: modal and borderless, artwork behind the program's name, version and
// notes, closed by "OK" or its close button.

#include <QDialog>

#include "common/link_type.h"

class QAbstractButton;

namespace qrv47::ui {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(LinkType link, QWidget* parent = nullptr);

    QWidget* okButton() const { return ok_; }
    QWidget* closeButton() const { return close_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* ok_ = nullptr;
    QWidget* close_ = nullptr;
};

}  // namespace qrv47::ui
