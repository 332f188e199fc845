// Nothing changed by accident and nothing lost, in the window itself: the wheel over a list,
// the caption's marks, the questions before closing, messages above the splash, text shown as
// the characters it is, shortcuts, the manual and the file dialogs.
#include <gtest/gtest.h>

#include <QtTest/qtestspontaneevent.h>
#include <QAbstractFileIconProvider>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>

#include "qt_app.h"
#include "station/settings_file.h"
#include "station/station_settings.h"
#include "ui/about_window.h"
#include "ui/application.h"
#include "ui/dialogs/station_settings_dialog.h"
#include "ui/file_dialog.h"
#include "ui/manual_window.h"
#include "ui/splash_window.h"

namespace qrv47::ui {
namespace {

// Keeps what each box would show, as the box would show it, and answers from a script.
class BoxRecorder : public QtOperator {
public:
    QStringList shown;
    std::vector<SaveChoice> save_answers;
    std::optional<std::string> save_as;
    std::function<void()> on_box;

protected:
    void show_message(const std::string& text, Icon, const std::string&) override { record(text); }
    bool show_question(const std::string& text, Icon) override {
        record(text);
        return true;
    }
    SaveChoice show_save_question(const std::string& text) override {
        record(text);
        if (save_answers.empty()) return SaveChoice::Cancel;
        const SaveChoice a = save_answers.front();
        save_answers.erase(save_answers.begin());
        return a;
    }

public:
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override {
        return save_as;
    }
    std::optional<std::string> open_as;
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override {
        return open_as;
    }

private:
    void record(const std::string& text) {
        shown << QString::fromUtf8(text.c_str());
        if (on_box) on_box();
    }
};

std::string testing_slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A wheel turned as the window system delivers it: a spontaneous event, for which Qt gives
// the focus to a widget that takes it by wheel before any event filter sees the event.
void wheel(QWidget* w, int notches) {
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120 * notches),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::instance()->notify(w, &e);
}

class WindowSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qt_app();
        char tmpl[] = "/tmp/qrv47-safety-XXXXXX";
        folder = mkdtemp(tmpl);
        start({});
    }
    void TearDown() override {
        app.reset();
        std::filesystem::remove_all(folder);
    }
    void start(const std::string& file, bool simulate = true) {
        app.reset();
        AppOptions options;
        options.link.simulate = simulate;
        options.file = file;
        app = std::make_unique<Application>(op, options, folder);
        app->start_up();
        win().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win()));
        win().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
    }
    MainWindow& win() { return app->window(); }
    editor::Editor& ed() { return app->editor(); }
    template <typename T = QWidget>
    T* widget(const char* name) {
        T* w = win().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void type_into(const char* box, const QString& text) {
        testing::replace_typed(widget<QLineEdit>(box), text);
    }

    BoxRecorder op;
    std::string folder;
    std::unique_ptr<Application> app;
};

TEST_F(WindowSafetyTest, WheelChangesAListOnlyWithTheKeyboardFocus) {
    auto* band = widget<QComboBox>("cboDft");
    widget("picTabBack")->setFocus(Qt::MouseFocusReason);
    ASSERT_FALSE(band->hasFocus());
    const int before = band->currentIndex();
    wheel(band, -2);
    EXPECT_EQ(band->currentIndex(), before);
    EXPECT_EQ(ed().cboDft.selected, before);
    EXPECT_FALSE(band->hasFocus());  // the wheel does not take the focus either

    // Any list of the program, a dialog's included.
    QComboBox elsewhere;
    elsewhere.addItems({"a", "b", "c"});
    wheel(&elsewhere, -1);
    EXPECT_EQ(elsewhere.currentIndex(), 0);

    // With the focus the wheel works as usual.
    band->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(band->hasFocus());
    wheel(band, -1);
    EXPECT_EQ(band->currentIndex(), before + 1);
    EXPECT_EQ(ed().cboDft.selected, before + 1);
}

// The focus in a capcode box, a notch over a list elsewhere: nothing changes, in the window
// and in its dialogs, and the list does not take the focus.
TEST_F(WindowSafetyTest, WheelOverAListWithoutTheFocusChangesNothing) {
    struct Case {
        const char* focus;  // where the keyboard is
        const char* list;   // the list under the wheel
        bool mail_drops;    // both in the mail-drop dialog
    };
    const Case cases[] = {
        {"txtAddr0", "cboDft", false},    // Capcode 1, "Range Of Frequency"
        {"txtAddr4", "cboType0", false},  // Capcode 5, its type
        {"cboDft", "cboType1", false},    // another list has the focus
        {"cboMem14", "cboMem6", true},    // the mail-drop dialog
        {"cboMem14", "cboPersonal", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        start({});
        auto turn = [&](QWidget* root) {
            QWidget* focus = root->findChild<QWidget*>(QString::fromLatin1(c.focus));
            auto* list = root->findChild<QComboBox*>(QString::fromLatin1(c.list));
            ASSERT_TRUE(focus && list);
            focus->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(focus->hasFocus());
            const int before = list->currentIndex();
            for (int notches : {-1, 1, -2}) wheel(list, notches);
            EXPECT_EQ(list->currentIndex(), before);
            EXPECT_FALSE(list->hasFocus());
            EXPECT_TRUE(focus->hasFocus());
        };
        if (c.mail_drops) {
            bool seen = false;
            QTimer::singleShot(0, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                ASSERT_NE(dialog, nullptr);
                seen = true;
                dialog->activateWindow();
                for (int wait = 0; wait < 500 && QApplication::activeWindow() != dialog; ++wait)
                    QTest::qWait(10);
                turn(dialog);
                dialog->close();
            });
            widget<QPushButton>("cmdAlert")->click();
            EXPECT_TRUE(seen);
        } else {
            turn(&win());
        }
        EXPECT_FALSE(ed().modified());
        EXPECT_FALSE(win().isWindowModified());
    }
}

TEST_F(WindowSafetyTest, CaptionMarksSimulationAndUnsavedChanges) {
    EXPECT_EQ(win().windowTitle(), "Morvane QRV47B V05.00[*] - SIMULATED");
    EXPECT_FALSE(win().isWindowModified());
    const QString before = widget<QLineEdit>("txtAddr0")->text();
    type_into("txtAddr0", "1000008");
    widget("picTabBack")->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(win().isWindowModified());
    EXPECT_EQ(win().accessibleName(), "Morvane QRV47B V05.00* - SIMULATED");
    type_into("txtAddr0", before);
    widget("picTabBack")->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(win().isWindowModified());

    start({}, false);
    EXPECT_EQ(win().windowTitle(), "Morvane QRV47B V05.00[*]");
}

TEST_F(WindowSafetyTest, SaveShortcutCommitsTheEntryBeingTyped) {
    type_into("txtAddr0", "1000008");
    ASSERT_TRUE(widget<QLineEdit>("txtAddr0")->hasFocus());
    QTest::keyClick(&win(), Qt::Key_S, Qt::ControlModifier);
    const std::string table = folder + "/default.tbl";
    ASSERT_TRUE(std::filesystem::exists(table));
    EXPECT_FALSE(win().isWindowModified());
    start(table);
    EXPECT_EQ(widget<QLineEdit>("txtAddr0")->text(), "1000008");
}

TEST_F(WindowSafetyTest, ClosingAsksAboutUnsavedChangesAndNotDuringATransfer) {
    type_into("txtAddr0", "1000008");
    widget("picTabBack")->setFocus(Qt::MouseFocusReason);
    op.save_answers = {SaveChoice::Cancel};
    EXPECT_FALSE(win().close());
    EXPECT_TRUE(win().isVisible());
    EXPECT_EQ(op.shown,
              QStringList{"Save changes to " + QString::fromStdString(folder) + "/default.tbl?"});

    // A transfer under way: the window says so and stays, without a modal box.
    op.shown.clear();
    ed().form2.open = true;
    EXPECT_FALSE(win().close());
    auto* note = win().findChild<QMessageBox*>("transferInProgress");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_FALSE(note->isModal());
    EXPECT_EQ(note->text(), QString::fromLatin1(kTransferInProgress));
    EXPECT_TRUE(op.shown.isEmpty());
    ed().form2.open = false;
    note->close();

    op.save_answers = {SaveChoice::Discard};
    bool ended = false;
    win().closed = [&] { ended = true; };
    EXPECT_TRUE(win().close());
    EXPECT_TRUE(ended);
    EXPECT_EQ(op.shown.size(), 1);
}

// File>Export as Text... writes what the boxes show; File>Import Text... shows the text's
// settings in the boxes and marks the window modified, or after a refused line changes nothing.
TEST_F(WindowSafetyTest, ConfigurationTextThroughTheFileMenu) {
    type_into("txtAddr0", "0001000");
    op.save_as = folder + "/site.txt";
    win().findChild<QAction*>("mnuExportText")->trigger();
    ASSERT_TRUE(std::filesystem::exists(folder + "/site.txt")) << op.shown.join("\n").toStdString();
    EXPECT_NE(testing_slurp(folder + "/site.txt").find("\ncapcode1 = 0001000\n"),
              std::string::npos);
    // Never over a table: the export is refused and the table stays as it was.
    op.save_as = folder + "/kept.tbl";
    win().findChild<QAction*>("mnuSA")->trigger();
    const std::string table = testing_slurp(folder + "/kept.tbl");
    ASSERT_EQ(table.size(), 1024u);
    win().findChild<QAction*>("mnuExportText")->trigger();
    EXPECT_TRUE(op.shown.last().startsWith("The configuration was not exported: "))
        << op.shown.join("\n").toStdString();
    EXPECT_EQ(testing_slurp(folder + "/kept.tbl"), table);
    // Nor a table over the export.
    op.save_as = folder + "/site.txt";
    const std::string text = testing_slurp(folder + "/site.txt");
    win().findChild<QAction*>("mnuSA")->trigger();
    EXPECT_TRUE(op.shown.last().contains("could not be saved: "))
        << op.shown.join("\n").toStdString();
    EXPECT_EQ(testing_slurp(folder + "/site.txt"), text);

    start({});
    std::ofstream(folder + "/bad.txt") << "capcode1 = 0002000\ncapcode2 = 3\n";
    op.open_as = folder + "/bad.txt";
    win().findChild<QAction*>("mnuImportText")->trigger();
    EXPECT_TRUE(op.shown.last().startsWith("Line 2 of ")) << op.shown.join("\n").toStdString();
    EXPECT_NE(widget<QLineEdit>("txtAddr0")->text(), "0002000");
    EXPECT_FALSE(win().isWindowModified());

    op.open_as = folder + "/site.txt";
    win().findChild<QAction*>("mnuImportText")->trigger();
    EXPECT_EQ(widget<QLineEdit>("txtAddr0")->text(), "0001000");
    EXPECT_TRUE(win().isWindowModified());
}

TEST_F(WindowSafetyTest, FileNamesAndStationTextsShowAsTheirCharacters) {
    const std::string name = folder +
                             "/pr\xC3\xBC"
                             "fung.tbl";  // prüfung.tbl in UTF-8
    op.save_as = name;
    win().findChild<QAction*>("mnuSA")->trigger();
    ASSERT_TRUE(std::filesystem::exists(name));
    EXPECT_TRUE(win().windowTitle().contains(QString::fromUtf8("prüfung.tbl")))
        << win().windowTitle().toStdString();
    start(name);
    EXPECT_TRUE(win().windowTitle().contains(QString::fromUtf8("prüfung.tbl")));

    // The boxes themselves: a message naming the file, a port's dash.
    QtOperator plain;
    QString text;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible()) continue;
            text = box->text();
            box->accept();
        }
    });
    poll.start(10);
    plain.message("The [" + name + "] port \xE2\x80\x94 busy", Icon::Warning);
    EXPECT_EQ(text, QString::fromUtf8("The [") + QString::fromUtf8(name.c_str()) +
                        QString::fromUtf8("] port — busy"));

    op.connection_status("USB \xE2\x80\x94 no board", kRed);
    EXPECT_EQ(win().findChild<QLabel*>("lblMsg")->text(), QString::fromUtf8("USB — no board"));

    // A character the pager cannot show is refused by its own name.
    op.shown.clear();
    auto* box = widget<QLineEdit>("txtAddr0");
    box->setFocus(Qt::MouseFocusReason);
    QKeyEvent zhe(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("Ж"));
    QApplication::sendEvent(box, &zhe);
    ASSERT_EQ(op.shown.size(), 1);
    EXPECT_TRUE(op.shown.front().contains(QString::fromUtf8("\"Ж\"")))
        << op.shown.front().toStdString();
}

TEST_F(WindowSafetyTest, MessagesShowAboveTheSplash) {
    struct NoTimer : OneShotTimer {
        void start(int, std::function<void()>) override {}
    };
    SplashWindow splash(
        LinkType::Lpt, [] {}, std::make_unique<NoTimer>(), std::make_unique<NoTimer>());
    splash.start();
    ASSERT_TRUE(splash.isVisible());
    op.hooks.before_box = [&] { splash.give_way(); };
    bool splash_up = true;
    op.on_box = [&] { splash_up = splash.isVisible(); };
    op.message("The Programmed Board is not responding!", Icon::Warning);
    EXPECT_FALSE(splash_up);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);  // no busy pointer over the box
    op.hooks.before_box = nullptr;
}

TEST_F(WindowSafetyTest, MenusHaveShortcutsAndMnemonics) {
    const std::pair<const char*, QKeySequence> keys[] = {
        {"mnuLBFF", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"mnuSBTF", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"mnuSA", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
        {"mnuExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"mnuManual", QKeySequence(Qt::Key_F1)},
        {"mnuJob", QKeySequence(Qt::CTRL | Qt::Key_J)},
    };
    for (const auto& [name, sequence] : keys) {
        auto* a = win().findChild<QAction*>(name);
        ASSERT_NE(a, nullptr) << name;
        EXPECT_EQ(a->shortcut(), sequence) << name;
    }
    for (const char* menu : {"mnuFile", "mnuPager", "mnuHelp"}) {
        auto* m = win().findChild<QMenu*>(menu);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->title(), "&" + m->accessibleName());
        EXPECT_FALSE(m->accessibleName().contains('&'));
        // Every item has a letter of its own in its menu: typed in the open menu, it runs it.
        std::map<QChar, QString> letters;
        for (QAction* a : m->actions()) {
            if (a->isSeparator()) continue;
            const int at = a->text().indexOf('&');
            ASSERT_GE(at, 0) << a->text().toStdString() << " has no access letter";
            const QChar letter = a->text().at(at + 1).toLower();
            EXPECT_FALSE(letters.count(letter)) << a->text().toStdString() << " and "
                                                << letters[letter].toStdString();
            letters[letter] = a->text();
        }
    }
    // The modes have letters the menu bar does not use: Alt+W goes to Write Mode, Alt+M back.
    std::map<QChar, QString> window_letters;
    for (const char* menu : {"mnuFile", "mnuPager", "mnuHelp"}) {
        const QString title = win().findChild<QMenu*>(menu)->title();
        window_letters[title.at(title.indexOf('&') + 1).toLower()] = title;
    }
    for (const char* mode : {"ModifyOpt", "WriteOpt"}) {
        auto* option = win().findChild<QRadioButton*>(mode);
        ASSERT_NE(option, nullptr) << mode;
        const QString text = option->text();
        ASSERT_GE(text.indexOf('&'), 0) << text.toStdString();
        const QChar letter = text.at(text.indexOf('&') + 1).toLower();
        EXPECT_FALSE(window_letters.count(letter)) << text.toStdString();
        window_letters[letter] = text;
    }
}

TEST_F(WindowSafetyTest, ManualTellsHowToReachTheCommandLineTool) {
    QTest::keyClick(&win(), Qt::Key_F1);
    QDialog* manual = nullptr;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            manual = win().findChild<QDialog*>("frmManual");
            return manual && manual->isVisible();
        },
        3000));
    ASSERT_NE(manual, nullptr);
    EXPECT_TRUE(manual->findChild<QLabel*>("lblCommandLine")->text().contains("qrv47ctl --help"));
    const QString text = manual->findChild<QPlainTextEdit*>("txtManual")->toPlainText();
    EXPECT_TRUE(text.contains("NAME")) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains("edit QRV47 pager configurations"));
    EXPECT_FALSE(text.contains(".SH"));  // rendered, not the page's source
    manual->close();
}

// Listing a folder never reads the files in it (a read of /proc/kmsg would block).
TEST_F(WindowSafetyTest, FileDialogsDoNotLookIntoFiles) {
    for (const FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save}) {
        const auto dialog = make_file_dialog(&win(), kind, FileDialogRequest{folder});
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseCustomDirectoryIcons));
        ASSERT_NE(dialog->iconProvider(), nullptr);
        // A type by name alone: a file with a table's contents but another name is no table.
        EXPECT_EQ(dialog->iconProvider()->type(QFileInfo("/proc/kmsg")), "File");
        EXPECT_EQ(dialog->iconProvider()->type(QFileInfo("site.tbl")), "TBL File");
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(),
                  std::filesystem::canonical(folder).string());
    }
}

// The file dialogs start in the folder of the table in hand, else in the user's documents,
// never in the hidden program folder; Save As gives a name without an extension ".tbl".
TEST_F(WindowSafetyTest, FileDialogsStartBesideTheTableAndSaveAddsTheExtension) {
    const std::string documents = folder + "/docs", tables = folder + "/site tables";
    std::filesystem::create_directories(documents);
    std::filesystem::create_directories(tables);
    std::ofstream(folder + "/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents << "\"\n";
    const QByteArray config = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder));
    struct Case {
        std::string current_file;
        std::string starts_in;
    };
    const Case cases[] = {
        {"", documents},                       // no table
        {folder + "/default.tbl", documents},  // the program folder's own table
        {tables + "/site.tbl", tables},        // a table the operator opened
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current_file);
        ed().state.current_file = c.current_file;
        const FileDialogRequest request = ed().file_dialog_request();
        for (const FileDialogKind kind : {FileDialogKind::Open, FileDialogKind::Save}) {
            const auto dialog = make_file_dialog(&win(), kind, request);
            EXPECT_EQ(dialog->directory().absolutePath().toStdString(), c.starts_in);
        }
    }
    const auto save = make_file_dialog(&win(), FileDialogKind::Save, FileDialogRequest{tables});
    save->selectFile(QString::fromStdString(tables + "/north"));
    ASSERT_EQ(save->selectedFiles().size(), 1);
    EXPECT_EQ(save->selectedFiles().front().toStdString(), tables + "/north.tbl");
    save->selectFile(QString::fromStdString(tables + "/south.bak"));
    EXPECT_EQ(save->selectedFiles().front().toStdString(), tables + "/south.bak");
    // A PDF's dialog says what it saves, offers a name, and a name typed bare is a PDF's.
    FileDialogRequest pdf{tables, "PDF files (*.pdf)", "*.pdf", "Save the labels of job ward-7",
                          "ward-7-labels.pdf"};
    const auto sheet = make_file_dialog(&win(), FileDialogKind::Save, pdf);
    EXPECT_EQ(sheet->windowTitle().toStdString(), pdf.title);
    ASSERT_EQ(sheet->selectedFiles().size(), 1);
    EXPECT_EQ(sheet->selectedFiles().front().toStdString(), tables + "/ward-7-labels.pdf");
    sheet->selectFile(QString::fromStdString(tables + "/east"));
    EXPECT_EQ(sheet->selectedFiles().front().toStdString(), tables + "/east.pdf");
    if (config.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", config);
}

// Pages change from the keyboard in Write Mode too, where the space bar writes: Enter on a
// page tab, Ctrl+Tab and Ctrl+Page Down forward, Ctrl+Shift+Tab and Ctrl+Page Up back; from a
// page, Tab reaches the tabs and the modes first.
TEST_F(WindowSafetyTest, PagesChangeByKeyboardInWriteMode) {
    widget<QRadioButton>("WriteOpt")->click();
    ASSERT_EQ(ed().mode(), editor::Mode::Write);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        Tab then;
    };
    const Step steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, Tab::Status},
        {Qt::Key_PageDown, Qt::ControlModifier, Tab::Prompts},
        {Qt::Key_Tab, Qt::ControlModifier, Tab::Code},
        {Qt::Key_PageUp, Qt::ControlModifier, Tab::Prompts},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, Tab::Status},
    };
    for (const Step& s : steps) {
        QTest::keyClick(QApplication::focusWidget(), s.key, s.mods);
        EXPECT_EQ(win().selected_tab(), s.then) << int(s.key);
    }
    win().select_tab(Tab::Code);
    // From the page: the tab buttons not selected, the modes (one stop, as a group of options
    // is), then the page's own controls (locked in Write Mode, so round to the tabs again).
    std::string order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order += QApplication::focusWidget()->objectName().toStdString() + " ";
    }
    EXPECT_EQ(order, "EMoptStatus EMoptPrompts ModifyOpt EMoptStatus ");
    // In Modify Mode the page follows the modes.
    widget<QRadioButton>("ModifyOpt")->click();
    win().select_tab(Tab::Code);
    order.clear();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order += QApplication::focusWidget()->objectName().toStdString() + " ";
    }
    EXPECT_EQ(order, "EMoptStatus EMoptPrompts ModifyOpt ");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(widget("picSet1")->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();
    widget<QRadioButton>("WriteOpt")->click();
    widget("EMoptPrompts")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget("EMoptPrompts"), Qt::Key_Return);
    EXPECT_EQ(win().selected_tab(), Tab::Prompts);
    EXPECT_EQ(ed().mode(), editor::Mode::Write) << "nothing was written or changed on the way";
}

// Station settings from the window: a value the station refuses is refused with the check's
// message and keeps the focus; good values are saved where qrv47ctl reads them; an emptied
// field removes its setting.  The link and port in use are shown and named.
TEST_F(WindowSafetyTest, StationSettingsAreCheckedAndSaved) {
    auto* shown = widget<QLabel>("lblLinkPort");
    EXPECT_EQ(shown->accessibleName(), "Active link and port");
    EXPECT_FALSE(shown->text().trimmed().isEmpty());

    const std::string settings_folder = folder;
    StationSettingsDialog dialog(op, settings_folder, {"/dev/ttyUSB0"}, &win());
    auto* port = qobject_cast<QComboBox*>(dialog.field(station::kKeyPort));
    auto* name = qobject_cast<QLineEdit*>(dialog.field(station::kKeyStation));
    ASSERT_TRUE(port && name);
    EXPECT_EQ(port->findText("/dev/ttyUSB0"), 1) << "the ports found are offered";
    EXPECT_EQ(port->accessibleName(), "Port");
    dialog.show();

    op.shown.clear();
    port->setCurrentText("ttyUSB0");  // not a device's absolute path
    name->setText("bench 2");
    EXPECT_FALSE(dialog.apply());
    ASSERT_EQ(op.shown.size(), 1);
    EXPECT_EQ(op.shown.front().toStdString(),
              station::StationSettings::check(station::kKeyPort, "ttyUSB0"));

    port->setCurrentText("/dev/ttyUSB0");
    EXPECT_TRUE(dialog.apply());
    station::StationSettings saved;
    std::vector<station::SettingsProblem> problems;
    ASSERT_TRUE(saved.load(settings_folder, problems));
    EXPECT_EQ(saved.get(station::kKeyPort).value_or(""), "/dev/ttyUSB0");
    EXPECT_EQ(saved.get(station::kKeyStation).value_or(""), "bench 2");

    StationSettingsDialog again(op, settings_folder, {}, &win());
    auto* name_again = qobject_cast<QLineEdit*>(again.field(station::kKeyStation));
    ASSERT_NE(name_again, nullptr);
    EXPECT_EQ(name_again->text(), "bench 2");
    name_again->clear();
    EXPECT_TRUE(again.apply());
    station::StationSettings after;
    ASSERT_TRUE(after.load(settings_folder, problems));
    EXPECT_FALSE(after.get(station::kKeyStation));
    EXPECT_EQ(after.get(station::kKeyPort).value_or(""), "/dev/ttyUSB0");
}

// The register's password never reaches the screen: a file that holds one shows the location
// without it, the dialog refuses to save one typed in, and an untouched field keeps the line.
TEST_F(WindowSafetyTest, StationSettingsNeverShowOrTakeARegisterPassword) {
    const std::string settings_folder = folder;
    const std::string held = "register=postgresql://u:Sup3r?S3cret@db.shop/qrv47\n";
    {
        std::ofstream file(station::settings_file_path(settings_folder));
        file << held;
    }
    StationSettingsDialog dialog(op, settings_folder, {}, &win());
    auto* location = qobject_cast<QLineEdit*>(dialog.field(station::kKeyRegister));
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->text(), "postgresql://u:****@db.shop/qrv47");
    auto* note = dialog.findChild<QLabel*>("settingsProblems");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains("holds a password")) << note->text().toStdString();
    EXPECT_FALSE(note->text().contains("S3cret"));

    op.shown.clear();
    location->setText("host=db.shop dbname=qrv47 password=S3cret");
    EXPECT_FALSE(dialog.apply());
    ASSERT_EQ(op.shown.size(), 1);
    EXPECT_TRUE(op.shown.front().contains("~/.pgpass")) << op.shown.front().toStdString();
    EXPECT_FALSE(op.shown.front().contains("S3cret"));
    EXPECT_EQ(testing_slurp(station::settings_file_path(settings_folder)), held);

    location->setText("postgresql://u@db.shop/qrv47");
    EXPECT_TRUE(dialog.apply());
    EXPECT_EQ(testing_slurp(station::settings_file_path(settings_folder)),
              "register=postgresql://u@db.shop/qrv47\n");
}

// The boards of a station with several are ticked, from the keyboard, in a list of the USB
// serial ports found (parallel ports are not offered); the file keeps its other lines, and a
// board the file names that is not plugged in now is still offered, ticked.
TEST_F(WindowSafetyTest, StationBoardsAreTickedFromTheSerialPortsFound) {
    const std::string settings_folder = folder;
    {
        std::ofstream file(station::settings_file_path(settings_folder));
        file << "# bench 2, three boards\nlink = usb\n";
    }
    StationSettingsDialog dialog(op, settings_folder,
                                 {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2", "/dev/parport0"},
                                 &win());
    auto* boards = dialog.findChild<QListWidget*>("setting_boards");
    ASSERT_NE(boards, nullptr);
    EXPECT_EQ(boards->count(), 3) << "only the serial ports are boards";
    EXPECT_EQ(boards->accessibleName(), "Programmer boards");
    dialog.show();
    boards->setFocus(Qt::TabFocusReason);
    // Space ticks the current port; Down moves to the next.
    QTest::keyClick(boards, Qt::Key_Space);
    QTest::keyClick(boards, Qt::Key_Down);
    QTest::keyClick(boards, Qt::Key_Down);
    QTest::keyClick(boards, Qt::Key_Space);
    EXPECT_TRUE(dialog.apply());
    station::StationSettings saved;
    std::vector<station::SettingsProblem> problems;
    ASSERT_TRUE(saved.load(settings_folder, problems));
    EXPECT_EQ(saved.get(station::kKeyBoards).value_or(""), "/dev/ttyUSB0 /dev/ttyUSB2");
    EXPECT_EQ(saved.get(station::kKeyLink).value_or(""), "usb");
    const std::string text = testing_slurp(station::settings_file_path(settings_folder));
    EXPECT_EQ(text.rfind("# bench 2, three boards\n", 0), 0u) << text;

    // Unplugged now: the chosen boards are still offered, ticked; unticking one keeps the other.
    StationSettingsDialog again(op, settings_folder, {}, &win());
    auto* offered = again.findChild<QListWidget*>("setting_boards");
    ASSERT_EQ(offered->count(), 2);
    EXPECT_EQ(offered->item(1)->text(), "/dev/ttyUSB2");
    EXPECT_EQ(offered->item(1)->checkState(), Qt::Checked);
    offered->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(again.apply());
    ASSERT_TRUE(saved.load(settings_folder, problems));
    EXPECT_EQ(saved.get(station::kKeyBoards).value_or(""), "/dev/ttyUSB2");
}

// Every field of Station settings has an access letter of its own (Alt+B once).
TEST_F(WindowSafetyTest, StationSettingsAccessLettersAreUnique) {
    StationSettingsDialog dialog(op, folder, {}, &win());
    std::map<QChar, QString> seen;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (!label->buddy()) continue;
        const QString text = label->text();
        const int at = text.indexOf('&');
        ASSERT_GE(at, 0) << text.toStdString() << " has no access letter";
        const QChar letter = text.at(at + 1).toLower();
        EXPECT_FALSE(seen.count(letter))
            << "Alt+" << QString(letter).toStdString() << ": " << seen[letter].toStdString()
            << " and " << text.toStdString();
        seen[letter] = text;
    }
    EXPECT_GE(seen.size(), station::StationSettings::keys().size() + 1);
}

// The language is chosen from the ones the programs speak, each named in its own words; the
// file keeps its code, and the first choice takes the setting out (the desktop's language).
TEST_F(WindowSafetyTest, StationLanguageIsChosenByItsOwnName) {
    const std::string settings_folder = folder;
    StationSettingsDialog dialog(op, settings_folder, {}, &win());
    auto* language = qobject_cast<QComboBox*>(dialog.field(station::kKeyLanguage));
    ASSERT_NE(language, nullptr);
    EXPECT_FALSE(language->isEditable());
    EXPECT_EQ(language->accessibleName(), "Language");
    ASSERT_EQ(language->count(), 6);
    language->setCurrentIndex(language->findText(QString::fromUtf8("Deutsch")));
    EXPECT_TRUE(dialog.apply());
    station::StationSettings saved;
    std::vector<station::SettingsProblem> problems;
    ASSERT_TRUE(saved.load(settings_folder, problems));
    EXPECT_EQ(saved.get(station::kKeyLanguage).value_or(""), "de");

    StationSettingsDialog again(op, settings_folder, {}, &win());
    auto* chosen = qobject_cast<QComboBox*>(again.field(station::kKeyLanguage));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->currentText(), QString::fromUtf8("Deutsch"));
    chosen->setCurrentIndex(0);
    EXPECT_TRUE(again.apply());
    ASSERT_TRUE(saved.load(settings_folder, problems));
    EXPECT_FALSE(saved.get(station::kKeyLanguage));
}

}  // namespace
}  // namespace qrv47::ui
