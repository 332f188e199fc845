#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <iterator>

#include "station/port_list.h"
#include "ui/about_window.h"
#include "ui/accessibility.h"
#include "ui/background_panel.h"
#include "ui/dialogs/function_bit_dialog.h"
#include "ui/dialogs/mail_drop_dialog.h"
#include "ui/dialogs/programming_dialog.h"
#include "ui/dialogs/station_settings_dialog.h"
#include "ui/layout/window_layout.h"
#include "ui/manual_window.h"
#include "ui/qt_operator.h"
#include "ui/wheel_guard.h"

namespace qrv47::ui {

namespace {

struct TabInfo {
    Tab tab;
    const char* caption;
    const char* button;
    const char* label;
};
const TabInfo kTabs[] = {
    {Tab::Code, "Code and Features", "EMoptCode", "Label14"},
    {Tab::Status, "Alerts and Status", "EMoptStatus", "Label15"},
    {Tab::Prompts, "Prompts Edit", "EMoptPrompts", "lblPEdit"},
};

}  // namespace

MainWindow::MainWindow(editor::Editor& ed, QtOperator& op, QWidget* parent, bool defer_hidden_pages)
    : QMainWindow(parent), ed_(ed), op_(op), binder_(ed, *this) {
    setObjectName(QStringLiteral("Form1"));
    install_accessibility();
    setFont(QFont(QStringLiteral("Courier New"), 8));
    build_menus();
    build_shell(defer_hidden_pages);

    op_.hooks.parent = [this] { return static_cast<QWidget*>(this); };
    op_.hooks.progress = [this] { programming_progress(); };
    op_.hooks.pager_menu_enabled = [this](bool on) { pager_menu_->setEnabled(on); };
    op_.hooks.note = [this](const std::string& text) { show_note(text); };
    op_.hooks.connection_status = [this](const std::string& text, Rgb colour) {
        // The station's texts are UTF-8 (a port's "—").
        status_->setText(QString::fromStdString(text));
        status_line_changed(status_);
        QPalette p = status_->palette();
        p.setColor(QPalette::WindowText, QColor(colour.r, colour.g, colour.b));
        status_->setPalette(p);
    };
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] {
        // The check talks to the board; a transfer in progress owns the link.
        if (ed_.busy() || !connection_tick) return;
        connection_tick();
    });
    op_.hooks.connection_timer_enabled = [this](bool on) { on ? timer_->start() : timer_->stop(); };
    qApp->installEventFilter(this);
    wheel_guard_ = new WheelGuard(this);
    qApp->installEventFilter(wheel_guard_);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    op_.hooks = {};
}

void MainWindow::build_menus() {
    // Each item's caption with its access letter ("Save &As..."), unique in its menu.
    auto action = [this](QMenu* menu, const char* caption, const char* name, auto slot,
                         const QKeySequence& keys = {}) {
        QAction* a = menu->addAction(QString::fromLatin1(caption));
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The menus' captions with their Alt+letter; the accessible name is the caption itself.
    auto menu = [this](const char* caption, const char* name) {
        QMenu* m = menuBar()->addMenu(QStringLiteral("&") + QString::fromLatin1(caption));
        m->setObjectName(QString::fromLatin1(name));
        m->setAccessibleName(QString::fromLatin1(caption));
        return m;
    };
    QMenu* file = menu("File", "mnuFile");
    action(
        file, "&Open", "mnuLBFF", [this] { forward([this] { ed_.file_open(); }); },
        QKeySequence(Qt::CTRL | Qt::Key_O));
    action(
        file, "&Save", "mnuSBTF", [this] { forward([this] { ed_.file_save(); }); },
        QKeySequence(Qt::CTRL | Qt::Key_S));
    action(
        file, "Save &As...", "mnuSA", [this] { forward([this] { ed_.file_save_as(); }); },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    action(file, "&Export as Text...", "mnuExportText",
           [this] { forward([this] { ed_.file_export_text(); }); });
    action(file, "&Import Text...", "mnuImportText",
           [this] { forward([this] { ed_.file_import_text(); }); });
    file->addSeparator()->setObjectName(QStringLiteral("mnudash"));
    action(
        file, "E&xit", "mnuExit", [this] { close(); }, QKeySequence(Qt::CTRL | Qt::Key_Q));
    pager_menu_ = menu("Pager", "mnuPager");
    action(pager_menu_, "&Read", "mnuEntire", [this] { pager_read(); });
    action(pager_menu_, "&Write", "mnuEB", [this] { pager_write(); });
    action(pager_menu_, "&Verfy", "mnuEB1", [this] { pager_verify(); });
    action(pager_menu_, "Re&place pager...", "mnuReplacePager", [this] {
        if (!ed_.busy() && pager_menu_->isEnabled() && replace_pager) replace_pager();
    });
    pager_menu_->addSeparator();
    action(pager_menu_, "&Station settings...", "mnuStationSettings",
           [this] { show_station_settings(); });
    action(
        pager_menu_, "&Job...", "mnuJob",
        [this] {
            if (show_jobs && !ed_.busy()) show_jobs();
        },
        QKeySequence(Qt::CTRL | Qt::Key_J));
    action(pager_menu_, "Re&gister...", "mnuRegister", [this] {
        if (show_register && !ed_.busy()) show_register();
    });
    // Between pages from anywhere, Write Mode too (where the space bar writes): Ctrl+Tab and
    // Ctrl+Page Down to the next, Ctrl+Shift+Tab and Ctrl+Page Up to the one before.
    auto page_keys = [this](const char* name, int step, const QList<QKeySequence>& keys) {
        auto* a = new QAction(this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, [this, step] { step_tab(step); });
        addAction(a);
    };
    page_keys("actNextPage", 1,
              {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)});
    page_keys("actPreviousPage", -1,
              {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab),
               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
               QKeySequence(Qt::CTRL | Qt::Key_PageUp)});
    QMenu* help = menu("Help", "mnuHelp");
    // The link and port in use, at the right of the menu bar, where it takes no room from
    // the pages.
    link_port_ = new QLabel(menuBar());
    link_port_->setObjectName(QStringLiteral("lblLinkPort"));
    link_port_->setAccessibleName(QStringLiteral("Active link and port"));
    menuBar()->setCornerWidget(link_port_, Qt::TopRightCorner);
    action(
        help, "&Manual", "mnuManual", [this] { show_manual(); }, QKeySequence(Qt::Key_F1));
    action(help, "&About", "mnuAbout", [this] {
        AboutWindow about(ed_.link(), this);
        about.exec();
    });
}

void MainWindow::show_station_settings() {
    StationSettingsDialog dialog(op_, ed_.state.program_folder, station::discovered_ports(), this);
    if (dialog.exec() == QDialog::Accepted && settings_changed) settings_changed();
}

void MainWindow::show_link_port(const std::string& link, const std::string& port) {
    // The station's texts are UTF-8 (a port's "—").
    link_port_->setText(QString::fromStdString(link + "  " + port) + QStringLiteral("  "));
    link_port_->setAccessibleDescription(link_port_->text().trimmed());
    // The menu bar lays its corner out when it is given one.
    link_port_->adjustSize();
    menuBar()->setCornerWidget(link_port_, Qt::TopRightCorner);
}

void MainWindow::show_manual() {
    // One manual window, raised again when asked for a second time.
    if (!manual_) {
        manual_ = new ManualWindow(this);
        manual_->setAttribute(Qt::WA_DeleteOnClose);
    }
    manual_->show();
    manual_->raise();
    manual_->activateWindow();
}

void MainWindow::build_shell(bool defer_hidden_pages) {
    background_ = new BackgroundPanel(this);
    setCentralWidget(background_);

    for (const TabInfo& t : kTabs) {
        auto* label = new QLabel(QString::fromLatin1(t.caption), background_);
        label->setObjectName(QString::fromLatin1(t.label));
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(true);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Raised);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        label->setAccessibleName(QString::fromLatin1(t.caption));
        tab_labels_[t.tab] = label;
        auto* button = new QPushButton(QString::fromLatin1(t.caption), background_);
        button->setObjectName(QString::fromLatin1(t.button));
        button->setAccessibleName(QString::fromLatin1(t.caption));
        button->setFocusPolicy(Qt::TabFocus);
        const Tab tab = t.tab;
        connect(button, &QPushButton::clicked, this, [this, tab] { select_tab(tab); });
        tab_buttons_[t.tab] = button;
        mark_page_tab(button, label);
    }
    modify_ = new QRadioButton(QStringLiteral("&Modify Mode"), background_);
    modify_->setObjectName(QStringLiteral("ModifyOpt"));
    modify_->setAccessibleName(QStringLiteral("Modify Mode"));
    write_ = new QRadioButton(QStringLiteral("&Write Mode"), background_);
    write_->setObjectName(QStringLiteral("WriteOpt"));
    write_->setAccessibleName(QStringLiteral("Write Mode"));
    connect(modify_, &QRadioButton::clicked, this,
            [this] { forward([this] { ed_.set_mode(editor::Mode::Modify); }); });
    connect(write_, &QRadioButton::clicked, this,
            [this] { forward([this] { ed_.set_mode(editor::Mode::Write); }); });

    PageContext context{ed_, binder_, background_};
    for (const PageEntry& entry : page_registry()) {
        if (defer_hidden_pages && entry.tab != Tab::Code) continue;
        std::unique_ptr<Page> p = entry.make();
        p->build(context);
        pages_.emplace_back(entry.tab, std::move(p));
    }

    status_ = new QLabel(QStringLiteral("Message:"), background_);
    status_->setObjectName(QStringLiteral("lblMsg"));
    status_->setAccessibleName(QStringLiteral("Programmer board status"));
    mark_status_line(status_);
    status_->setAutoFillBackground(true);
    status_->hide();

    place_design(background_, window_design());
    background_->installEventFilter(this);

    form2_ = new ProgrammingDialog(
        ed_, *this,
        [this] {
            if (before_pager) before_pager();
            ed_.programming_write();
            if (after_pager) after_pager();
        },
        this);
    // The client area opens at its design size.
    background_->resize(to_pixels(kClientWidthTwips), to_pixels(kClientHeightTwips));
    resize(to_pixels(kClientWidthTwips),
           to_pixels(kClientHeightTwips) + menuBar()->sizeHint().height());
    select_tab(Tab::Code);
}

void MainWindow::build_pages() {
    PageContext context{ed_, binder_, background_};
    std::vector<QWidget*> panels;
    for (const PageEntry& entry : page_registry()) {
        if (page(entry.tab)) continue;
        std::unique_ptr<Page> p = entry.make();
        p->build(context);
        for (QWidget* panel : p->panels()) panels.push_back(panel);
        pages_.emplace_back(entry.tab, std::move(p));
    }
    if (panels.empty()) return;
    // The new panels take their design places; their controls are at design scale, which is
    // what the reference holds, and then follow the window's present size.
    DesignTable places;
    for (const DesignItem& item : window_design())
        for (QWidget* panel : panels)
            if (panel->objectName() == QString::fromLatin1(item.name)) places.push_back(item);
    place_design(background_, places);
    Page* front_page = page(tab_);
    QWidget* front = front_page ? front_page->front_panel() : nullptr;
    for (QWidget* panel : panels) {
        panel->setVisible(panel == front);
        if (!reference_.empty()) capture(panel);
    }
    if (!reference_.empty()) apply_resize();
    render();
}

Page* MainWindow::page(Tab tab) const {
    for (const auto& [t, p] : pages_)
        if (t == tab) return p.get();
    return nullptr;
}

void MainWindow::show_link_state() {
    render_title();
    status_->setVisible(ed_.link() == LinkType::Usb);
}

void MainWindow::render_title() {
    // The caption names files as the file system spells them (UTF-8).
    const QString title = QString::fromStdString(ed_.window_title());
    if (windowTitle() != title) setWindowTitle(title);
    setWindowModified(ed_.modified());
    QString shown = title;
    shown.replace(QStringLiteral("[*]"), ed_.modified() ? QStringLiteral("*") : QString());
    if (accessibleName() != shown) setAccessibleName(shown);
}

// ---- Render and forward -------------------------------------------------------------------

void MainWindow::forward(const std::function<void()>& event) {
    ++depth_;
    event();
    render();
    --depth_;
    if (depth_ == 0) open_dialogs();
}

void MainWindow::render() {
    binder_.render();
    {
        const QSignalBlocker a(modify_), b(write_);
        modify_->setChecked(ed_.mode() == editor::Mode::Modify);
        write_->setChecked(ed_.mode() == editor::Mode::Write);
    }
    render_title();
    for (auto* d : findChildren<FunctionBitDialog*>()) d->render();
    for (auto* d : findChildren<MailDropDialog*>()) d->render();
    if (ed_.form2.open) {
        form2_->render_now();
    } else if (form2_->isVisible()) {
        form2_->done(QDialog::Accepted);
    }
    // A box that refused its entry keeps the focus.
    if (const auto box = ed_.focused()) {
        if (QLineEdit* w = binder_.text_widget(*box); w && !w->hasFocus() && w->isEnabled()) {
            QPointer<QLineEdit> target(w);
            QTimer::singleShot(0, this, [this, target] {
                if (target && ed_.focused() && binder_.text_widget(*ed_.focused()) == target)
                    target->setFocus(Qt::OtherFocusReason);
            });
        }
    }
}

void MainWindow::open_dialogs() {
    if (in_dialog_) return;
    in_dialog_ = true;
    if (ed_.form5.open) {
        FunctionBitDialog dialog(ed_, *this, this);
        dialog.render();
        dialog.exec();
        forward([this] { ed_.close_function_bits(); });
    }
    if (ed_.form6.open) {
        MailDropDialog dialog(ed_, *this, this);
        dialog.render();
        dialog.exec();
        forward([this] { ed_.close_mail_drops(); });
    }
    in_dialog_ = false;
}

// ---- Tabs ---------------------------------------------------------------------------------

void MainWindow::select_tab(Tab tab) {
    if (!page(tab)) build_pages();
    tab_ = tab;
    for (const TabInfo& t : kTabs) tab_buttons_[t.tab]->setVisible(t.tab != tab);
    Page* selected = page(tab);
    QWidget* front = selected ? selected->front_panel() : nullptr;
    for (const auto& [t, p] : pages_)
        for (QWidget* panel : p->panels()) panel->setVisible(panel == front);
    if (front) {
        front->raise();
        front->setFocus(Qt::OtherFocusReason);
        // The tab buttons and the mode options stand above the page: from the page, Tab
        // reaches them first, then the page's own controls.  (Qt orders only widgets that
        // take the focus; a click on the page's bare panel takes it as the background does.)
        if (front->focusPolicy() == Qt::NoFocus) front->setFocusPolicy(Qt::ClickFocus);
        QWidget* previous = front;
        for (QWidget* w : {static_cast<QWidget*>(tab_buttons_[Tab::Code]),
                           static_cast<QWidget*>(tab_buttons_[Tab::Status]),
                           static_cast<QWidget*>(tab_buttons_[Tab::Prompts]),
                           static_cast<QWidget*>(modify_), static_cast<QWidget*>(write_)}) {
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
    for (const auto& [t, p] : pages_)
        if (t != tab) p->deselected();
    if (selected) selected->selected();
}

void MainWindow::step_tab(int step) {
    const int count = static_cast<int>(std::size(kTabs));
    int at = 0;
    while (at < count && kTabs[at].tab != tab_) ++at;
    select_tab(kTabs[(at + step + count) % count].tab);
}

// ---- Pager commands -----------------------------------------------------------------------

void MainWindow::pager_read() {
    pager_command(&editor::Editor::pager_read);
}
void MainWindow::pager_write() {
    pager_command(&editor::Editor::pager_write);
}
void MainWindow::pager_verify() {
    pager_command(&editor::Editor::pager_verify);
}

void MainWindow::pager_command(void (editor::Editor::*command)()) {
    if (ed_.busy() || !pager_menu_->isEnabled()) return;
    const bool write = command == &editor::Editor::pager_write;
    if (write && before_pager) before_pager();
    // The editor by reference, not through a captured this: GCC's vptr check takes the
    // closure for the window there and reports a false finding in the sanitized build.
    editor::Editor& ed = ed_;
    forward([&ed, command] { (ed.*command)(); });
    const bool batch = ed_.form2.open;
    if (write && !batch && after_pager) after_pager();
    if (batch) {
        // Batch mode: the dialog stays until Exit, one pager per press of its Write.
        form2_->render_now();
        form2_->activateWindow();
        form2_->exec();
        if (ed_.form2.open) forward([this] { ed_.programming_exit(); });
    }
    if (form2_->isVisible()) form2_->hide();
    // The window takes the keyboard back from the dialog, so the space bar reaches it again.
    activateWindow();
    if (after_pager_command) after_pager_command();
}

void MainWindow::show_note(const std::string& text) {
    // The station's texts are UTF-8 (a capcode range's "–"); several notes share one line.
    QString line = QString::fromStdString(text);
    line.replace(QStringLiteral("\r\n"), QStringLiteral("; "));
    status_->setText(line);
    status_->setToolTip(line);
    status_->setPalette(palette());
    status_->show();
    status_line_changed(status_);
}

void MainWindow::programming_progress() {
    if (!ed_.form2.open) return;
    if (!form2_->isVisible()) {
        form2_->show();
        form2_->activateWindow();
    }
    form2_->render_now();
}

// ---- Keys, resizing, closing --------------------------------------------------------------

bool MainWindow::handle_space(QObject* watched, QKeyEvent* key) {
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || w->window() != this) return false;
    // One delivery per press: to the focus widget, or to the window when nothing has focus.
    if (w != QApplication::focusWidget() && w != this) return false;
    if (QApplication::activeModalWidget()) return false;
    if (key->isAutoRepeat()) return ed_.mode() == editor::Mode::Write || w == write_;
    if (w == write_) {
        pager_write();
        write_->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (ed_.mode() != editor::Mode::Write) return false;
    pager_write();
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (handle_space(watched, key)) return true;
        // Enter on a page tab selects its page, in Write Mode too (where Space writes).
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier)
            for (const auto& [tab, button] : tab_buttons_)
                if (watched == button && button->hasFocus()) {
                    select_tab(tab);
                    return true;
                }
    } else if (watched == background_ && event->type() == QEvent::Resize) {
        // Showing the window resizes the background to the size it already has.
        if (background_->size() != applied_size_) apply_resize();
    } else if (watched == background_ && event->type() == QEvent::Paint && first_paint) {
        // Once only; what it starts runs after this paint has finished.
        auto then = std::move(first_paint);
        first_paint = nullptr;
        QTimer::singleShot(0, this, then);
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::capture_reference() {
    reference_width_ = background_->width();
    reference_height_ = background_->height();
    applied_size_ = background_->size();
    reference_.clear();
    for (QWidget* w : background_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) capture(w);
}

void MainWindow::capture(QWidget* root) {
    std::vector<QWidget*> all{root};
    for (QWidget* w : root->findChildren<QWidget*>()) all.push_back(w);
    for (QWidget* w : all) {
        if (w->isWindow() || w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            continue;
        // A drop-down list's height is the one its font gives it.
        if (auto* list = qobject_cast<QComboBox*>(w))
            list->resize(list->width(), list->sizeHint().height());
        Reference r;
        r.rect = {w->x(), w->y(), w->width(), w->height()};
        r.font_points = w->font().pointSizeF();
        reference_[w] = r;
    }
}

const Reference* MainWindow::reference_of(const QWidget* w) const {
    const auto it = reference_.find(w);
    return it == reference_.end() ? nullptr : &it->second;
}

void MainWindow::apply_resize() {
    if (reference_.empty()) return;
    applied_size_ = background_->size();
    const Factors f = resize_factors(reference_width_, reference_height_, background_->width(),
                                     background_->height());
    // Hiding each control while it moves (as a repaint-saving measure elsewhere) would move
    // the keyboard focus; holding the window's updates does the same job here.
    setUpdatesEnabled(false);
    for (const auto& [key, ref] : reference_) {
        auto* w = const_cast<QWidget*>(key);
        if (ref.font_points > 0) {
            QFont font = w->font();
            font.setPointSizeF(scaled_font(ref, f));
            w->setFont(font);
        }
        const bool list = w->objectName().startsWith(QStringLiteral("cbo"));
        const Rect r = scaled_rect(ref, f, list, list ? w->sizeHint().height() : 0);
        w->setGeometry(r.left, r.top, r.width, r.height);
    }
    for (const auto& [tab, p] : pages_) p->resized();
    setUpdatesEnabled(true);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (ed_.busy()) {
        // The transfer runs on; the note says why the window stays (a modal box here would
        // hold the transfer up behind it).
        if (!busy_note_) {
            busy_note_ = new QMessageBox(
                QMessageBox::Information, QStringLiteral("QRV47"),
                QString::fromLatin1(kTransferInProgress), QMessageBox::Ok,
                QApplication::activeModalWidget() ? QApplication::activeModalWidget() : this);
            busy_note_->setObjectName(QStringLiteral("transferInProgress"));
            busy_note_->setAttribute(Qt::WA_DeleteOnClose);
            busy_note_->setWindowModality(Qt::NonModal);
        }
        busy_note_->show();
        busy_note_->raise();
        return;
    }
    // Unsaved changes are asked about; Cancel keeps the window.
    bool discard = false;
    forward([this, &discard] { discard = ed_.confirm_discard(); });
    if (!discard) return;
    event->accept();
    if (closed) closed();
}

}  // namespace qrv47::ui
