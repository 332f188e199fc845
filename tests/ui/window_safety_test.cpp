// Nothing changed by accident and nothing lost, in the window itself: the wheel over a list,
// the caption's marks, the questions before closing, messages above the splash, text shown as
// the characters it is, shortcuts, the manual and the file dialogs.
#include <gtest/gtest.h>

#include <QAbstractFileIconProvider>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "qt_app.h"
#include "ui/about_window.h"
#include "ui/application.h"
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
    void show_message(const std::string& text, Icon) override { record(text); }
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

void wheel(QWidget* w, int notches) {
    QWheelEvent e(QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120 * notches),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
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

}  // namespace
}  // namespace qrv47::ui

namespace qrv47::ui {
namespace {

// The product's name stays on one line above the platform line, and the About title ends
// before the pager picture, on either link.
TEST(ArtworkLayout, TitlesStayOnOneLineClearOfThePicture) {
    testing::qt_app();
    for (const LinkType link : {LinkType::Lpt, LinkType::Usb}) {
        SCOPED_TRACE(link == LinkType::Usb ? "usb" : "lpt");
        SplashWindow splash(link, [] {});
        auto* name = splash.findChild<QLabel*>("lblProductName");
        auto* platform = splash.findChild<QLabel*>("lblPlatformAndVersion");
        ASSERT_NE(name, nullptr);
        const QFontMetrics m(name->font());
        EXPECT_LE(m.horizontalAdvance(name->text()), name->width()) << name->text().toStdString();
        EXPECT_LE(name->y() + m.height(), platform->y());

        AboutWindow about(link);
        auto* title = about.findChild<QLabel*>("lblTitle");
        ASSERT_NE(title, nullptr);
        EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), title->width());
        EXPECT_LE(title->geometry().right(), about.width() * 72 / 100);
    }
}

}  // namespace
}  // namespace qrv47::ui
