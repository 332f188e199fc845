/*
 * Builds the modal, frameless About dialog. Labels are placed in twips through twips_rect, and
 * paintEvent draws the artwork and a two-line separator behind them. "OK" accepts the dialog and
 * the close button rejects it. Both buttons are kept so callers can reach them through okButton
 * and closeButton.
 */
#include "ui/about_window.h"

#include <QLabel>
#include <QPainter>

#include "editor/product_texts.h"
#include "ui/artwork.h"
#include "ui/controls/close_button.h"
#include "ui/controls/ncommand.h"
#include "ui/twips_rect.h"

namespace qrv47::ui {

namespace {

// Sizes in twips; paintEvent divides by 15 per pixel, so the dialog measures 500 by 300 there.
constexpr int kWidth = 7500, kHeight = 4500;
constexpr int kLineTop = 3660;

}  // namespace

AboutWindow::AboutWindow(LinkType link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About "));
    setAccessibleName(QStringLiteral("About"));
    setModal(true);
    setFixedSize(to_pixels(kWidth), to_pixels(kHeight));

    // The title below the heading gets 7500 × 72 / 100 - 360 - 120 = 4920 twips of width, so it
    // stops 120 twips short of the picture.
    artwork_label(this, "lblHeading", QStringLiteral("About"), "Courier New", 10, true,
                  twips_rect(360, 180, 1800, 300));
    // The title ends before the pager picture (which starts at 72 % of the width).
    fit_one_line(artwork_label(this, "lblTitle", QString::fromStdString(editor::about_title(link)),
                               "Tahoma", 16, true,
                               twips_rect(360, 540, kWidth * 72 / 100 - 360 - 120, 480)));
    artwork_label(this, "lblVersion", QStringLiteral("Version 5.00(2007.4.17)"), "Courier New", 9,
                  false, twips_rect(360, 1080, 4200, 270));
    artwork_label(this, "lblModel", QStringLiteral(" This program can be used for\n  model QRV47"),
                  "Courier New", 9, false, twips_rect(360, 1380, 4200, 510));
    artwork_label(
        this, "lblDescription",
        QStringLiteral("Edits the configuration of QRV47 alphanumeric pagers — frequency, "
                       "capcodes, alerts, prompts and message stores — keeps it in table "
                       "files, and reads, writes and verifies pagers seated in the "
                       "programmer board."),
        "Verdana", 8, false, twips_rect(360, 2040, 4560, 1080));
    artwork_label(
        this, "lblContact",
        QStringLiteral("Free software; report problems to the team that maintains qrv47."),
        "Verdana", 8, false, twips_rect(360, 3180, 6600, 420));

    auto* ok = new Ncommand(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    ok->setAccessibleName(QStringLiteral("OK"));
    ok->setGeometry(twips_rect(5760, 3900, 1425, 300));
    // OK accepts and the close button rejects, so the result of exec tells which one closed the
    // dialog.
    connect(ok, &Ncommand::clicked, this, &QDialog::accept);
    // Kept as plain widgets only so okButton and closeButton can hand them out.
    ok_ = ok;

    auto* close = new CloseButton(this);
    close->setObjectName(QStringLiteral("Close1"));
    close->setAccessibleName(QStringLiteral("Close"));
    // Only the top-left corner of the rectangle is used; the close button keeps its own size.
    close->move(twips_rect(7140, 90, 255, 270).topLeft());
    connect(close, &CloseButton::clicked, this, &QDialog::reject);
    close_ = close;
}

void AboutWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF area = rect();
    // The picture follows the current size: at 500 by 300 it starts at (360, 54) and measures 100
    // by 114.
    const QRectF pager(area.width() * 0.72, area.height() * 0.18, area.width() * 0.2,
                       area.height() * 0.38);
    paint_artwork(p, area, pager);
    // The separator: a dark blue line with a white one just below it.
    const double y = kLineTop / 15.0;
    p.setPen(QPen(QColor(0, 0, 128), 1));
    p.drawLine(QPointF(1012 / 15.0, y), QPointF(6576 / 15.0, y));
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(1020 / 15.0, y + 1), QPointF(6569 / 15.0, y + 1));
}

}  // namespace qrv47::ui
