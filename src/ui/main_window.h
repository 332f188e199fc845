#pragma once
// The main window (Form1): renders the view-model and forwards the operator's events to it.
// After every forwarded event every widget is rendered again from the view-model, signals
// blocked; the modal dialogs open when the view-model opens them.

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "editor/editor.h"
#include "ui/bindings.h"
#include "ui/layout/design.h"
#include "ui/pages/page.h"

class QAction;
class QLabel;
class QMenu;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QTimer;

namespace qrv47::ui {

class BackgroundPanel;
class ManualWindow;
class ProgrammingDialog;
class QtOperator;
class WheelGuard;

// Said when the window is closed while a transfer runs.
inline constexpr const char* kTransferInProgress =
    "A transfer to or from the pager is in progress.\nClose the window when it has finished.";

class MainWindow : public QMainWindow, public Forwarder {
    Q_OBJECT
public:
    // `defer_hidden_pages`: build only the page in front now and the others with
    // build_pages(), so the window paints sooner.
    MainWindow(editor::Editor& ed, QtOperator& op, QWidget* parent = nullptr,
               bool defer_hidden_pages = false);
    // Builds the pages not built yet, placed and scaled like the rest.
    void build_pages();
    ~MainWindow() override;

    void forward(const std::function<void()>& event) override;
    void render();

    // Start-up: the reference client size and every control's reference geometry and font.
    void capture_reference();
    // Caption and status label by the link, after the defaults are shown.
    void show_link_state();
    // The link and port in use, shown at the right of the menu bar.
    void show_link_port(const std::string& link, const std::string& port);

    void select_tab(Tab tab);
    // The next page (1) or the one before (-1), round the three.
    void step_tab(int step);
    Tab selected_tab() const { return tab_; }
    Page* page(Tab tab) const;

    // The Pager commands as the menu runs them; `after` runs once the command is over.
    void pager_read();
    void pager_write();
    void pager_verify();
    std::function<void()> after_pager_command;
    // Called for every pager a Write programs (one, or each of a batch), after it.
    std::function<void()> before_pager, after_pager;
    // Pager > Replace pager…: asks and writes (the application's).
    std::function<void()> replace_pager;
    // Runs once, just after the window's first paint.
    std::function<void()> first_paint;
    // Runs when the window has closed: the program ends.
    std::function<void()> closed = [] { QCoreApplication::exit(0); };
    // The USB connection check, run by the connection timer.
    std::function<void()> connection_tick;
    // Pager > Job… and Pager > Register…, opened by the application, which owns what they use.
    std::function<void()> show_jobs, show_register;
    // Pager > Station settings… saved its changes: the session applies them.
    std::function<void()> settings_changed;

    BackgroundPanel* background() const { return background_; }
    QTimer* connection_timer() const { return timer_; }
    ProgrammingDialog* programming_dialog() const { return form2_; }
    const Reference* reference_of(const QWidget* w) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build_menus();
    void show_manual();
    void show_station_settings();
    void render_title();
    void build_shell(bool defer_hidden_pages);
    void capture(QWidget* w);
    void apply_resize();
    void open_dialogs();
    void programming_progress();
    // A note (capcodes passed over, a replacement done) in the window's status line.
    void show_note(const std::string& text);
    void pager_command(void (editor::Editor::*command)());
    bool handle_space(QObject* watched, QKeyEvent* key);

    editor::Editor& ed_;
    QtOperator& op_;
    Binder binder_;
    BackgroundPanel* background_ = nullptr;
    std::vector<std::pair<Tab, std::unique_ptr<Page>>> pages_;
    std::map<Tab, QPushButton*> tab_buttons_;
    std::map<Tab, QLabel*> tab_labels_;
    Tab tab_ = Tab::Code;
    QRadioButton* modify_ = nullptr;
    QRadioButton* write_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* link_port_ = nullptr;
    QMenu* pager_menu_ = nullptr;
    QTimer* timer_ = nullptr;
    ProgrammingDialog* form2_ = nullptr;
    bool in_dialog_ = false;
    WheelGuard* wheel_guard_ = nullptr;
    QPointer<ManualWindow> manual_;
    QPointer<QMessageBox> busy_note_;
    int depth_ = 0;

    int reference_width_ = 0, reference_height_ = 0;
    // The size the controls were last laid out for; a resize to that size changes nothing.
    QSize applied_size_;
    std::map<const QWidget*, Reference> reference_;
};

}  // namespace qrv47::ui
