/*
 * Shows the startup splash and hands over to the main window through two injected one-shot timers.
 * start() shows it with the busy pointer and, after kShowMainMs, calls show_main; load_started()
 * arms the closing timer, whose firing closes the window unless the load step is still running, in
 * which case load_finished() closes it. give_way() closes it at once for a message box. closeEvent
 * and the destructor both restore the pointer, and the busy_pointer_ flag makes sure it is
 * restored no more than once.
 */
#include "ui/splash_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPainter>
#include <QScreen>
#include <QSysInfo>

#include "editor/product_texts.h"
#include "ui/artwork.h"
#include "ui/twips_rect.h"

namespace qrv47::ui {

namespace {

// The window's size in twips, turned into pixels by to_pixels in the constructor.
constexpr int kWidth = 5475, kHeight = 3195;

QString platform_name() {
    // The kernel names the platform plainly ("linux" -> "Linux"); elsewhere use the product.
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("linux")) return QStringLiteral("Linux");
    return QSysInfo::prettyProductName();
}

}  // namespace

// Each call replaces the callback and the timing. A call made before the timer has fired restarts
// it, and the earlier callback never runs.
void QtOneShotTimer::start(int milliseconds, std::function<void()> fire) {
    fire_ = std::move(fire);
    timer_.setSingleShot(true);
    // Drops the connections left by an earlier start, so one timeout never runs more than one
    // callback.
    QObject::disconnect(&timer_, nullptr, nullptr, nullptr);
    QObject::connect(&timer_, &QTimer::timeout, [this] { fire_(); });
    timer_.start(milliseconds);
}

SplashWindow::SplashWindow(LinkType link, std::function<void()> show_main,
                           std::unique_ptr<OneShotTimer> show_timer,
                           std::unique_ptr<OneShotTimer> close_timer)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      show_main_(std::move(show_main)),
      show_timer_(std::move(show_timer)),
      close_timer_(std::move(close_timer)) {
    setObjectName(QStringLiteral("frmSplash"));
    // Closing only hides the splash; the caller keeps ownership, so closing it more than once, or
    // after give_way, touches no deleted object.
    setAttribute(Qt::WA_DeleteOnClose, false);
    const QString product = QString::fromStdString(editor::splash_product_name(link));
    setWindowTitle(product);
    setAccessibleName(product);
    setFixedSize(to_pixels(kWidth), to_pixels(kHeight));

    // One line above the platform line, whichever link's name it is.
    fit_one_line(artwork_label(this, "lblProductName", product, "Verdana", 18, true,
                               twips_rect(300, 240, 4875, 540)));
    artwork_label(
        this, "lblPlatformAndVersion",
        QString::fromStdString(editor::platform_and_version(platform_name().toStdString())),
        "Arial", 10, false, twips_rect(300, 810, 4875, 300));
    artwork_label(this, "lblNotice",
                  QStringLiteral("Prepares QRV47 pager configurations, keeps them in table files "
                                 "and programs pager after pager."),
                  "Tahoma", 8, false, twips_rect(300, 1740, 3300, 720));
    artwork_label(
        this, "lblWarning",
        QStringLiteral("Seat one pager at a time in the programmer board before a transfer."),
        "Tahoma", 8, false, twips_rect(300, 2520, 3300, 540));
}

SplashWindow::~SplashWindow() {
    restore_pointer();
}

void SplashWindow::start() {
    // Override cursors stack, so every push here must be matched by exactly one restore;
    // busy_pointer_ records that a restore is still owed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    busy_pointer_ = true;
    // Centres the fixed-size window in the primary screen's available area; with no screen it
    // stays where Qt puts it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    show_timer_->start(kShowMainMs, [this] {
        show_main_();
        // The main window opens beneath it: the splash stays in front until it closes.
        raise();
    });
}

// closing_started_ stays true from here on; callers can see through closing_timer_started() that
// the hand-over has reached this point.
void SplashWindow::load_started() {
    loading_ = true;
    closing_started_ = true;
    close_timer_->start(kCloseMs, [this] { closing_timer_fired(); });
}

// When the timer fires during the load step, the close is only marked as due, and load_finished
// performs it.
void SplashWindow::closing_timer_fired() {
    if (loading_) {
        close_due_ = true;  // the load step is still running: close when it ends
        return;
    }
    close();
}

void SplashWindow::load_finished() {
    loading_ = false;
    if (close_due_) close();
}

// close_due_ is set even when the splash is already hidden, so a closing timer that fires later,
// or load_finished, only closes an already closed window again.
void SplashWindow::give_way() {
    close_due_ = true;  // stays closed when its timer fires later
    if (isVisible()) close();
    restore_pointer();
}

void SplashWindow::restore_pointer() {
    if (!busy_pointer_) return;
    busy_pointer_ = false;
    QApplication::restoreOverrideCursor();
}

// Also covers closes that come from outside the class, such as the window system.
void SplashWindow::closeEvent(QCloseEvent* event) {
    restore_pointer();
    QWidget::closeEvent(event);
}

void SplashWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The picture leaves a one-pixel black frame.
    const QRectF picture(1, 1, width() - 2, height() - 2);
    // The pager area is given as fractions of the picture: for a 400 by 200 pixel picture it is 96
    // by 84 pixels, with its corner at (280, 76).
    const QRectF pager(picture.width() * 0.70, picture.height() * 0.38, picture.width() * 0.24,
                       picture.height() * 0.42);
    paint_artwork(p, picture, pager);
}

}  // namespace qrv47::ui
