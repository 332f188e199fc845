// The window on the offscreen platform: resizing, the modes, the space bar, the Pager
// commands end to end on a simulated pager of each link, and File>Save at first start.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "programming/operations.h"
#include "qt_app.h"
#include "station/batch_log.h"
#include "ui/application.h"
#include "ui/background_panel.h"
#include "ui/controls/ncommand.h"
#include "ui/dialogs/programming_dialog.h"

namespace qrv47::ui {
namespace {

// Answers every box itself: messages are kept, questions answered Yes.
class ScriptedQtOperator : public QtOperator {
public:
    std::vector<std::string> messages;
    std::optional<std::string> save_as;

protected:
    void show_message(const std::string& text, Icon, const std::string&) override {
        messages.push_back(text);
    }
    bool show_question(const std::string& text, Icon) override {
        messages.push_back(text);
        return true;
    }

public:
    std::optional<std::string> choose_save_file(const FileDialogRequest&) override {
        return save_as;
    }
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override {
        return std::nullopt;
    }
};

class WindowTest : public ::testing::TestWithParam<LinkType> {
protected:
    void SetUp() override {
        testing::qt_app();
        char tmpl[] = "/tmp/qrv47-window-XXXXXX";
        folder = mkdtemp(tmpl);
        AppOptions options;
        options.link.link = GetParam();
        options.link.simulate = true;
        app = std::make_unique<Application>(op, options, folder);
        app->start_up();
        win().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win()));
        win().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));
    }
    void TearDown() override {
        app.reset();
        std::filesystem::remove_all(folder);
    }

    MainWindow& win() { return app->window(); }
    editor::Editor& ed() { return app->editor(); }
    template <typename T = QWidget>
    T* widget(const char* name) {
        T* w = win().findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void trigger(const char* action) {
        QAction* a = win().findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
    }
    // Every control of the window's client area that the resizing moves.
    std::vector<QWidget*> controls() {
        std::vector<QWidget*> out;
        for (QWidget* w : win().background()->findChildren<QWidget*>())
            if (win().reference_of(w)) out.push_back(w);
        return out;
    }
    void type_into(const char* box, const QString& text) {
        testing::replace_typed(widget<QLineEdit>(box), text);
    }
    // A batch pager, written on the board's own thread, has ended: the dialog waits for the
    // next (or has closed).  Only a hung board takes this long: the test fails, not hangs.
    void pager_ended() {
        const editor::ProgrammingDialog& form2 = ed().form2;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form2.open || form2.cmdWrite.enabled; }, 120000));
    }
    // Resizes the window as a person would, so that its client area becomes `client`, and
    // waits until the client area has that size (its resize, and so the scaling, handled).
    // Resizing the client area alone would last only until the window's layout next runs.
    void resize_client(QSize client) {
        const QSize frame = win().size() - win().background()->size();
        win().resize(client + frame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return win().background()->size() == client; }, 10000))
            << "the client area is " << win().background()->width() << "x"
            << win().background()->height();
    }

    ScriptedQtOperator op;
    std::string folder;
    std::unique_ptr<Application> app;
};

using LptWindowTest = WindowTest;

TEST_P(LptWindowTest, StartsWithoutDefaultTableQuietlyAndSaveCreatesIt) {
    EXPECT_TRUE(op.messages.empty()) << op.messages.front();
    EXPECT_EQ(win().windowTitle(), "Morvane QRV47B V05.00[*] - SIMULATED");
    EXPECT_EQ(win().background()->size(), QSize(634, 450));
    const std::string table = folder + "/default.tbl";
    ASSERT_FALSE(std::filesystem::exists(table));
    trigger("mnuSBTF");
    EXPECT_TRUE(std::filesystem::exists(table));
    EXPECT_EQ(std::filesystem::file_size(table), 1024u);
}

// A table named on the command line (a desktop's double-click) is opened after start-up.
TEST_P(LptWindowTest, OpensTheTableNamedOnTheCommandLine) {
    type_into("txtAddr0", "1000008");
    widget("picTabBack")->setFocus(Qt::MouseFocusReason);
    trigger("mnuSBTF");
    const std::string table = folder + "/site.tbl";
    std::filesystem::rename(folder + "/default.tbl", table);

    app.reset();
    AppOptions options;
    options.link.simulate = true;
    options.file = table;
    app = std::make_unique<Application>(op, options, folder);
    app->start_up();
    EXPECT_EQ(widget<QLineEdit>("txtAddr0")->text(), "1000008");
    EXPECT_EQ(ed().state.current_file, table);
    EXPECT_TRUE(win().windowTitle().contains("site.tbl")) << win().windowTitle().toStdString();
}

// The mouse moving over the background takes the focus: the box being typed in validates.
TEST_P(LptWindowTest, MouseOverTheBackgroundCommitsTheEntry) {
    type_into("txtAddr0", "1000008");
    ASSERT_EQ(ed().focused(), editor::TextRef::addr(0));
    // Below the pages, where only the background lies.
    QTest::mouseMove(win().background(), QPoint(5, 445));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ed().focused().has_value(); }, 1000));
    EXPECT_EQ(ed().image[0x362], 1000008 & 0xFF);
}

// A paste goes through the same check as typing: text with a control character in it is
// refused by name, and neither the box nor the view-model takes any of it.
TEST_P(LptWindowTest, PastingAControlCharacterIntoAPromptIsRefused) {
    auto* w = widget<QLineEdit>("txtPrompt0");
    w->setFocus(Qt::MouseFocusReason);
    const std::string before = ed().txtPrompt[0].text;
    QGuiApplication::clipboard()->setText(QStringLiteral("AB\x1B]0;T\x07"));
    QTest::keyClick(w, Qt::Key_End);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
    ASSERT_FALSE(op.messages.empty()) << "the paste did not arrive";
    EXPECT_NE(op.messages.back().find("U+001B is a control character"), std::string::npos)
        << op.messages.back();
    EXPECT_EQ(ed().txtPrompt[0].text, before);
    EXPECT_EQ(w->text().toStdString(), before);
}

TEST_P(LptWindowTest, ResizingScalesFromTheReferenceAndRestoresExactly) {
    const auto all = controls();
    ASSERT_GT(all.size(), 100u);
    std::map<QWidget*, std::pair<QRect, double>> start;
    for (QWidget* w : all) start[w] = {w->geometry(), w->font().pointSizeF()};

    win().background()->resize(634 * 2, 675);
    for (QWidget* w : all) {
        const Reference& r = *win().reference_of(w);
        const QString name = w->objectName();
        EXPECT_EQ(w->x(), std::lround(2.0 * r.rect.left)) << name.toStdString();
        // The prompt editors' widths follow their font and language, recomputed after scaling.
        if (!name.startsWith("txtPrompt")) {
            EXPECT_EQ(w->width(), std::lround(2.0 * r.rect.width)) << name.toStdString();
        }
        EXPECT_EQ(w->y(), std::lround(1.5 * r.rect.top)) << name.toStdString();
        if (name.startsWith("cbo"))
            EXPECT_EQ(w->height(), w->sizeHint().height()) << name.toStdString();
        else
            EXPECT_EQ(w->height(), std::lround(1.5 * r.rect.height)) << name.toStdString();
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), 1.5 * r.font_points) << name.toStdString();
    }
    // A list's height follows its font, not the window's height.
    auto* band = widget<QComboBox>("cboDft");
    EXPECT_LT(band->height(), std::lround(1.5 * win().reference_of(band)->rect.height) + 1);

    win().background()->resize(300, 200);
    win().background()->resize(634, 450);
    for (QWidget* w : all) {
        EXPECT_EQ(w->geometry(), start[w].first) << w->objectName().toStdString();
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), start[w].second) << w->objectName().toStdString();
    }
}

// The pages behind the first tab are built after the window has painted; built into a
// resized window, they take the window's scale like everything else.
TEST_P(LptWindowTest, PagesBuiltLaterFollowTheWindowsScale) {
    app.reset();
    AppOptions options;
    options.link.simulate = true;
    app = std::make_unique<Application>(op, options, folder);
    app->start_editor();
    win().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win()));
    EXPECT_EQ(win().page(Tab::Status), nullptr);
    resize_client({634 * 2, 675});
    app->start_link();
    // The probe lets the window's events run; the window keeps its size through them.
    ASSERT_EQ(win().background()->size(), QSize(634 * 2, 675));
    ASSERT_NE(win().page(Tab::Status), nullptr);
    QWidget* panel = widget("picSet2");
    int checked = 0;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        const Reference* r = win().reference_of(w);
        if (!r) continue;
        EXPECT_EQ(w->x(), std::lround(2.0 * r->rect.left)) << w->objectName().toStdString();
        EXPECT_EQ(w->y(), std::lround(1.5 * r->rect.top)) << w->objectName().toStdString();
        ++checked;
    }
    EXPECT_GT(checked, 20);
    EXPECT_EQ(panel->x(), std::lround(2.0 * win().reference_of(panel)->rect.left));
    EXPECT_FALSE(panel->isVisible());
}

TEST_P(LptWindowTest, WriteModeLocksThePagesButNotTabsModesOrMenus) {
    widget<QRadioButton>("WriteOpt")->click();
    EXPECT_EQ(ed().mode(), editor::Mode::Write);
    int locked = 0;
    for (QWidget* w : win().background()->findChildren<QWidget*>()) {
        const QString prefix = w->objectName().left(3);
        if (prefix == "txt" || prefix == "opt" || prefix == "cbo" || prefix == "chk" ||
            prefix == "cmd") {
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            ++locked;
        }
    }
    EXPECT_GT(locked, 20);
    widget<QPushButton>("EMoptStatus")->click();
    EXPECT_EQ(win().selected_tab(), Tab::Status);
    EXPECT_TRUE(widget("picSet2")->isVisible());
    EXPECT_FALSE(widget("EMoptStatus")->isVisible());
    EXPECT_TRUE(widget("Label15")->isVisible());
    // The contrast slider is hidden, not merely locked, on its own page while it is shown.
    QWidget* slider = widget("Slider1");
    EXPECT_TRUE(slider->parentWidget()->isVisible());
    EXPECT_FALSE(slider->isVisible());
    widget<QPushButton>("EMoptCode")->click();
    EXPECT_TRUE(widget("picSet1")->isVisible());
    EXPECT_TRUE(win().findChild<QAction*>("mnuEB")->isEnabled());

    widget<QRadioButton>("ModifyOpt")->click();
    EXPECT_TRUE(widget("txtFreq")->isEnabled());
    EXPECT_TRUE(widget("cmdAlert")->isEnabled());
    widget<QPushButton>("EMoptStatus")->click();
    EXPECT_TRUE(slider->isVisible());
    EXPECT_TRUE(slider->isEnabled());
}

TEST_P(LptWindowTest, InvalidFrequencyCancelsTheWriteAndTheNextOneRuns) {
    type_into("txtFreq", "1900000");
    trigger("mnuEB");
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0], "Frequency setting error(1300000 < = Frequency < =1800000 )");
    EXPECT_FALSE(win().programming_dialog()->isVisible());
    EXPECT_EQ(op.last_status, "");
    EXPECT_EQ(QApplication::focusWidget(), widget("txtFreq"));
    // Corrected, the entry is taken and the next command runs.
    op.messages.clear();
    type_into("txtFreq", "1530000");
    trigger("mnuEB");
    EXPECT_EQ(op.messages, std::vector<std::string>{"Verify Success!"});
}

TEST_P(LptWindowTest, SpaceBarOnTheWriteModeOptionWritesAndKeepsTheFocus) {
    auto* write = widget<QRadioButton>("WriteOpt");
    write->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), write);
    QTest::keyClick(write, Qt::Key_Space);
    EXPECT_EQ(op.messages, std::vector<std::string>{"Verify Success!"});
    // The window is active again once the programming dialog has gone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == write; }, 2000));

    // In Write Mode the space bar writes from anywhere in the window.
    write->click();
    op.messages.clear();
    auto* tab = widget("EMoptStatus");
    tab->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == tab; }, 2000));
    QTest::keyClick(tab, Qt::Key_Space);
    EXPECT_EQ(op.messages, std::vector<std::string>{"Verify Success!"});
}

TEST_P(LptWindowTest, EveryControlHasAnAccessibleName) {
    for (QWidget* w : win().findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_")) continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QLineEdit*>(w) || qobject_cast<QProgressBar*>(w) ||
                             qobject_cast<Ncommand*>(w);
        if (control) {
            EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        }
    }
}

// The function-bit dialog renders the view-model's dialog and its changes reach the summary.
TEST_P(LptWindowTest, FunctionBitDialogEditsCapcodeOne) {
    ASSERT_EQ(widget<QLabel>("tlblFunEn3")->text(), "vvvv");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->objectName(), "Form5");
        EXPECT_EQ(dialog->windowTitle(), "Capcode Function Bit Setting");
        auto* enable = dialog->findChild<QCheckBox*>("chkFunEn0");
        ASSERT_NE(enable, nullptr);
        EXPECT_TRUE(enable->isChecked());
        enable->click();
        EXPECT_FALSE(enable->isChecked());
        QTest::mouseClick(dialog->findChild<Ncommand*>("Command1"), Qt::LeftButton);
    });
    widget<QPushButton>("cmdFunc3")->click();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(ed().form5.open);
    EXPECT_EQ(widget<QLabel>("tlblFunEn3")->text(), "-vvv");
}

// A log that cannot be written is said once, at start-up, before any pager is programmed.
TEST_P(LptWindowTest, UnwritableLogIsSaidOnceAtStartUp) {
    app.reset();
    op.messages.clear();
    AppOptions options;
    options.link.simulate = true;
    // Practice keeps the log its command line names.
    options.link.register_location = folder + "/practice.sqlite";
    options.record_simulated = true;
    options.link.log = folder;  // a folder, not a file
    app = std::make_unique<Application>(op, options, folder);
    app->start_up();
    int said = 0;
    for (const std::string& m : op.messages) said += m.find("not a log file") != std::string::npos;
    EXPECT_EQ(said, 1);
}

// A batch: Write Mode, then the space bar once per pager, the capcodes advancing; each pager
// gets a line in the production log.
TEST_P(LptWindowTest, BatchWithTheSpaceBarAdvancesTheCapcodes) {
    app.reset();
    AppOptions options;
    options.link.simulate = true;
    options.link.register_location = folder + "/practice.sqlite";
    options.record_simulated = true;
    options.link.log = folder + "/run.csv";
    app = std::make_unique<Application>(op, options, folder);
    app->start_up();
    win().show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win()));

    widget<QCheckBox>("optAuto1")->click();
    auto* write = widget<QRadioButton>("WriteOpt");
    write->click();
    write->setFocus(Qt::TabFocusReason);
    std::vector<std::string> labels;
    // Once the dialog waits for its first pager, seat pagers and press the space bar.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Write is usable once the board has shown the first pager's capcodes.
        if (!dialog || dialog->objectName() != "Form2" || !ed().form2.cmdWrite.visible ||
            !ed().form2.cmdWrite.enabled)
            return;
        // The dialog has the keyboard once it is the active window.
        if (QApplication::activeWindow() != dialog) return;
        poll.stop();
        for (int pager = 0; pager < 2; ++pager) {
            QWidget* button = QApplication::focusWidget();
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->objectName(), "cmdWrite");
            QTest::keyClick(button, Qt::Key_Space);
            pager_ended();
            labels.push_back(dialog->findChild<QLabel*>("lblAuto1")->text().toStdString());
        }
        dialog->findChild<QPushButton*>("cmdExit")->click();
    });
    poll.start();
    QTest::keyClick(write, Qt::Key_Space);
    EXPECT_FALSE(poll.isActive());
    // After each pager, the capcode the next one receives.
    EXPECT_EQ(labels,
              (std::vector<std::string>{" 1st capcode : 1234568", " 1st capcode : 1234569"}));
    EXPECT_EQ(op.messages, (std::vector<std::string>{"Verify Success!", "Verify Success!"}));
    EXPECT_EQ(widget<QLineEdit>("txtAddr0")->text(), "1234569");
    EXPECT_FALSE(ed().form2.open);

    // The header row, then a line per pager: its number and the capcodes it received.
    std::ifstream log(options.link.log);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(log, line)) lines.push_back(line);
    // The header row, then one row per pager, capcodes kept as text for spreadsheets.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], station::batch_log_header());
    EXPECT_NE(lines[1].find(",1,=\"1234567\",=\"1234560\",ok,"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(",\"Verify Success!\""), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(",2,=\"1234568\",=\"1234560\",ok,"), std::string::npos) << lines[2];
}

// A batch with the keyboard alone: Tab to the auto-increase option and tick it, the arrow key
// from Modify Mode to Write Mode, the space bar there opens the batch, Space on Write programs a
// pager, Tab and Space on Exit end the batch.
TEST_P(LptWindowTest, BatchByTheKeyboardAlone) {
    auto key = [](int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, Qt::Key(k), mods);
    };
    auto tab_to = [&](const char* name) {
        for (int i = 0; i < 200 && QApplication::focusWidget() &&
                        QApplication::focusWidget()->objectName() != name;
             ++i)
            key(Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        ASSERT_EQ(QApplication::focusWidget()->objectName().toStdString(), name);
    };
    tab_to("optAuto1");
    key(Qt::Key_Space);
    EXPECT_TRUE(ed().optAuto1.checked);
    tab_to("ModifyOpt");
    key(Qt::Key_Right);
    EXPECT_EQ(ed().mode(), editor::Mode::Write);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "WriteOpt");
    bool pressed = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        // Write is usable once the board has shown the first pager's capcodes.
        if (!dialog || dialog->objectName() != "Form2" || !ed().form2.cmdWrite.visible ||
            !ed().form2.cmdWrite.enabled)
            return;
        if (QApplication::activeWindow() != dialog) return;
        poll.stop();
        pressed = true;
        ASSERT_EQ(QApplication::focusWidget()->objectName(), "cmdWrite");
        key(Qt::Key_Space);
        pager_ended();
        tab_to("cmdExit");
        key(Qt::Key_Space);
    });
    poll.start();
    key(Qt::Key_Space);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(op.messages, std::vector<std::string>{"Verify Success!"});
    EXPECT_EQ(widget<QLineEdit>("txtAddr0")->text(), "1234568");
    EXPECT_FALSE(ed().form2.open);
}

INSTANTIATE_TEST_SUITE_P(Lpt, LptWindowTest, ::testing::Values(LinkType::Lpt));

// Typed entries go through the window into the pager, and a verify finds them there.
TEST_P(WindowTest, WriteAndVerifyThroughTheWindow) {
    type_into("txtAddr0", "1000008");
    widget("picTabBack")->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(ed().txtAddr[0].text, "1000008");
    trigger("mnuEB");
    EXPECT_EQ(op.messages, std::vector<std::string>{"Verify Success!"});
    const sim::PagerMemory* pager = app->session().simulated_memory();
    ASSERT_NE(pager, nullptr);
    EXPECT_EQ(pager->image(), pager_bytes(ed().image));
    EXPECT_EQ(widget<QLineEdit>("txtAddr0")->text(), "1000008");
    EXPECT_FALSE(win().programming_dialog()->isVisible());
    op.messages.clear();
    trigger("mnuEB1");
    EXPECT_EQ(op.messages, std::vector<std::string>{"Verify Success!"});
}

// The USB build shows the board's state below the pages, kept up by the connection timer.
TEST_P(WindowTest, UsbConnectionLineAndTimer) {
    auto* status = widget<QLabel>("lblMsg");
    if (GetParam() == LinkType::Lpt) {
        EXPECT_FALSE(status->isVisible());
        EXPECT_FALSE(win().connection_timer()->isActive());
        return;
    }
    EXPECT_EQ(win().windowTitle(), "Morvane USB QRV47B V05.00[*] - SIMULATED");
    EXPECT_TRUE(status->isVisible());
    EXPECT_TRUE(win().connection_timer()->isActive());
    EXPECT_EQ(win().connection_timer()->interval(), 1000);
    QTest::qWait(1100);
    EXPECT_EQ(status->text(), "  The Programmed Board Connect !");
    EXPECT_TRUE(win().findChild<QMenu*>("mnuPager")->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(BothLinks, WindowTest, ::testing::Values(LinkType::Lpt, LinkType::Usb),
                         [](const ::testing::TestParamInfo<LinkType>& i) {
                             return std::string(i.param == LinkType::Lpt ? "Lpt" : "Usb");
                         });

}  // namespace
}  // namespace qrv47::ui
