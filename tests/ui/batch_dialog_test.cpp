// The programming dialog's batch as a technician runs it with one hand: the space bar per
// pager, failures that cannot be missed or waved away, the tally, quiet good pagers, and
// the batch's bookkeeping (the table's advance, the log) stopping it when it fails.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "../register/register_engines.h"
#include "editor/field_edit.h"
#include "file_size_limit.h"
#include "fileio/file_lock.h"
#include "image/capcode.h"
#include "image/field_table.h"
#include "qt_app.h"
#include "register/register.h"
#include "station/batch_log.h"
#include "station/register_batch.h"
#include "station/settings_file.h"
#include "tablefile/table_file.h"
#include "ui/application.h"
#include "ui/dialogs/programming_dialog.h"

namespace qrv47::ui {
namespace {

// Boxes are answered without a screen; what was on the screen when each was shown is kept.
class RecordingOperator : public QtOperator {
public:
    struct Box {
        std::string text;
        Icon icon;
        bool dialog_visible;
        std::string details = {};
    };
    std::vector<Box> boxes;
    std::function<bool()> dialog_visible;
    bool answer = true;  // to every question
    // Runs while a message box is up, as a second program would look meanwhile.
    std::function<void(const std::string&)> while_shown;

protected:
    void show_message(const std::string& text, Icon icon, const std::string& details) override {
        boxes.push_back({text, icon, dialog_visible && dialog_visible(), details});
        if (while_shown) while_shown(text);
    }
    bool show_question(const std::string& text, Icon icon) override {
        boxes.push_back({text, icon, dialog_visible && dialog_visible()});
        return answer;
    }
};

class BatchDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qt_app();
        char tmpl[] = "/tmp/qrv47-batch-dialog-XXXXXX";
        folder = mkdtemp(tmpl);
        options.link.simulate = true;
        // Whatever the developer's environment names: the test's own register.
        register_file = location = folder + "/register.sqlite";
        setenv("QRV47_REGISTER", location.c_str(), 1);
    }
    void TearDown() override {
        app.reset();
        std::filesystem::remove_all(folder);
    }
    void start() {
        app = std::make_unique<Application>(op, options, folder);
        op.dialog_visible = [this] { return app->window().programming_dialog()->isVisible(); };
        app->start_up();
        app->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window()));
    }
    template <typename T = QWidget>
    T* widget(QWidget* root, const char* name) {
        T* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The batch dialog waits for the operator: open, active, its Write usable (the board has
    // shown the next pager's capcodes).
    static bool waiting_for_a_pager(QDialog* dialog) {
        if (!dialog || dialog->objectName() != "Form2" || QApplication::activeWindow() != dialog)
            return false;
        auto* write = dialog->findChild<QPushButton*>(QStringLiteral("cmdWrite"));
        return write && write->isEnabled();
    }
    // Opens the batch dialog with capcode 1 increased and runs `drive` once it waits for its
    // first pager with the keyboard on its Write button; returns when the dialog has closed.
    void batch(const std::function<void(QDialog*)>& drive) {
        MainWindow& win = app->window();
        widget<QCheckBox>(&win, "optAuto1")->click();
        auto* write_mode = widget<QRadioButton>(&win, "WriteOpt");
        write_mode->click();
        write_mode->setFocus(Qt::TabFocusReason);
        bool driven = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!waiting_for_a_pager(dialog)) return;
            poll.stop();
            driven = true;
            drive(dialog);
            if (dialog->isVisible()) widget<QPushButton>(dialog, "cmdExit")->click();
        });
        poll.start();
        QTest::keyClick(write_mode, Qt::Key_Space);
        EXPECT_TRUE(driven);
    }
    // Pager>Write in batch mode when its dialog is expected not to open; true when it opened
    // (and was closed again).
    bool batch_opened() {
        MainWindow& win = app->window();
        widget<QCheckBox>(&win, "optAuto1")->click();
        widget<QRadioButton>(&win, "WriteOpt")->click();
        bool opened = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "Form2" || !dialog->isVisible()) return;
            opened = true;
            widget<QPushButton>(dialog, "cmdExit")->click();
        });
        poll.start();
        win.pager_write();
        return opened;
    }
    std::vector<std::string> log_lines() {
        std::ifstream in(options.link.log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Presses `key` where the main window has the keyboard and runs `drive` once the batch
    // dialog has opened and is active; returns when it has closed.
    void reopen(const std::function<void(QDialog*)>& drive, Qt::Key key = Qt::Key_Space) {
        bool driven = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!waiting_for_a_pager(dialog)) return;
            poll.stop();
            driven = true;
            drive(dialog);
            if (dialog->isVisible()) widget<QPushButton>(dialog, "cmdExit")->click();
        });
        poll.start();
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : &app->window(), key);
        EXPECT_TRUE(driven);
    }
    // The space bar in the batch dialog; returns once the pager it started has ended (the
    // board writes it on its own thread) and the dialog waits for the next, or has closed.
    void space(QDialog* dialog) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QTest::keyClick(target, Qt::Key_Space);
        const editor::ProgrammingDialog& form2 = app->editor().form2;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !form2.open || form2.cmdWrite.enabled; }, kPagerEnds));
    }
    // Only a hung board or register takes this long: the test fails instead of hanging.
    static constexpr int kPagerEnds = 120000;
    std::string text(QWidget* dialog, const char* label) {
        return widget<QLabel>(dialog, label)->text().toStdString();
    }
    std::uint32_t capcode1_in(const std::string& table) {
        return read_capcode_value(read_table_file(table).image, 0);
    }
    // Pager>Write after a start-up that said its bookkeeping cannot be opened: said again, and
    // the simulated pager's memory is untouched.
    void expect_no_pager_written() {
        const sim::PagerMemory* pager = app->session().simulated_memory();
        ASSERT_NE(pager, nullptr);
        const auto before = pager->image();
        app->window().pager_write();
        ASSERT_EQ(op.boxes.size(), 2u);
        EXPECT_NE(op.boxes[1].text.find("; no pager is written"), std::string::npos)
            << op.boxes[1].text;
        EXPECT_EQ(pager->image(), before);
    }

    // The note a batch says for the capcodes it passed over, as the register has them now.
    std::string skip_note(const reg::Taken& taken) {
        std::string note;
        auto r = open_register();
        if (r) EXPECT_TRUE(station::skip_note(*r, taken, note).is_ok());
        return note;
    }

    std::unique_ptr<reg::Register> open_register() {
        Status error;
        auto r = reg::Register::open(location, error);
        EXPECT_TRUE(r) << error.message();
        return r;
    }
    // Pagers another station programmed, capcode 1 individual.
    void programmed_elsewhere(const std::vector<std::uint32_t>& capcodes) {
        auto r = open_register();
        for (std::uint32_t c : capcodes) {
            reg::PagerRecord p;
            p.time = "2026-05-01T14:03:07Z";
            p.station = "bench2";
            p.program = "qrv47ctl";
            p.capcodes[0] = {c, true, true};
            p.outcome = reg::kVerified;
            p.detail = "ok";
            ASSERT_TRUE(r->record(p, {"bench2", 1}));
        }
    }
    std::vector<reg::PagerRecord> records() {
        std::vector<reg::PagerRecord> out;
        if (auto r = open_register()) {
            EXPECT_TRUE(r->find({}, out));
        }
        return out;
    }
    std::vector<reg::Reservation> reservations() {
        std::vector<reg::Reservation> out;
        if (auto r = open_register()) {
            EXPECT_TRUE(r->reservations(out));
        }
        return out;
    }

    RecordingOperator op;
    AppOptions options;
    std::string folder, register_file;
    std::string location;  // of the register: register_file, or a PostgreSQL database
    std::unique_ptr<Application> app;
};

// One key per pager: no box for a good pager, the status line says so in green, the tally and
// the next capcode follow, the choice is kept for the next session, and the table keeps the
// advance after every pager (the window started without a table: default.tbl holds it).
TEST_F(BatchDialogTest, QuietGoodPagersTakeOneKeyEachAndTheTableKeepsTheAdvance) {
    options.simulated_as_real = true;
    start();
    const std::string table = folder + "/default.tbl";
    batch([&](QDialog* dialog) {
        EXPECT_EQ(text(dialog, "lblAuto1"), " 1st capcode : 1234567") << "before the first";
        EXPECT_EQ(text(dialog, "lblTally"), "Written: 0   Failed: 0");
        auto* confirm = widget<QCheckBox>(dialog, "chkConfirm");
        EXPECT_TRUE(confirm->isChecked());
        confirm->click();
        for (int pager = 0; pager < 3; ++pager) {
            space(dialog);
            EXPECT_EQ(capcode1_in(table), 1234568u + pager) << "kept after pager " << pager;
        }
        EXPECT_TRUE(op.boxes.empty()) << op.boxes.front().text;
        auto* status = widget<QLabel>(dialog, "Label1");
        EXPECT_EQ(status->text(), "Verify Success!");
        EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0, 128, 0));
        EXPECT_EQ(text(dialog, "lblTally"), "Written: 3   Failed: 0");
        EXPECT_EQ(text(dialog, "lblAuto1"), " 1st capcode : 1234570");
        EXPECT_FALSE(widget(dialog, "lblAuto2")->isVisible()) << "capcode 2 is not increased";
    });
    EXPECT_EQ(station::load_settings(station::settings_file_path(folder))
                  .at(station::kSettingConfirmEachGoodPager),
              "no");
    app.reset();
    start();
    EXPECT_FALSE(app->editor().confirm_each_good_pager);
}

// A verified pager is kept the moment it is verified, before its box: while "Verify Success!"
// waits for a technician who walked away (or a window killed, a session logged out under it),
// the register holds the pager, the table its advance and the log its line, in that order.
TEST_F(BatchDialogTest, AVerifiedPagerIsKeptBeforeItsBoxShows) {
    options.simulated_as_real = true;
    options.link.log = folder + "/run.csv";
    start();
    const std::string table = folder + "/default.tbl";
    int verified_boxes = 0;
    op.while_shown = [&](const std::string& text) {
        if (text != "Verify Success!") return;
        ++verified_boxes;
        const std::uint32_t capcode = 1234566u + static_cast<std::uint32_t>(verified_boxes);
        const auto held = records();
        ASSERT_EQ(held.size(), static_cast<std::size_t>(verified_boxes));
        EXPECT_EQ(held.back().outcome, reg::kVerified);
        EXPECT_EQ(held.back().capcodes[0].value, capcode);
        EXPECT_EQ(capcode1_in(table), capcode + 1);
        const auto lines = log_lines();
        ASSERT_EQ(lines.size(), 1u + static_cast<std::size_t>(verified_boxes)) << "header + pagers";
        EXPECT_NE(lines.back().find(std::to_string(capcode)), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("Verify Success!"), std::string::npos) << lines.back();
    };
    batch([&](QDialog* dialog) {
        space(dialog);
        space(dialog);
    });
    EXPECT_EQ(verified_boxes, 2);
    EXPECT_EQ(records().size(), 2u) << "each pager recorded once";
    EXPECT_EQ(log_lines().size(), 3u) << "each pager logged once";
}

// The batch holds its table from the dialog's opening to its closing, as qrv47ctl's batch
// holds it for its run: another program cannot change the table under it (its advance would
// undo that edit), and a table another program holds keeps the batch from starting.
TEST_F(BatchDialogTest, TheBatchHoldsItsTableWhileItsDialogIsOpen) {
    options.simulated_as_real = true;
    start();
    const std::string table = folder + "/default.tbl";
    ASSERT_TRUE(write_table_file(table, app->editor().image));
    const auto try_lock = [&](fileio::FileLock& lock) {
        return lock.acquire(table, std::chrono::milliseconds(0));
    };
    batch([&](QDialog* dialog) {
        fileio::FileLock other;
        EXPECT_EQ(try_lock(other), fileio::FileLock::Result::InUse) << "before the first pager";
        widget<QCheckBox>(dialog, "chkConfirm")->click();
        space(dialog);
        EXPECT_EQ(try_lock(other), fileio::FileLock::Result::InUse) << "after a pager";
    });
    EXPECT_EQ(capcode1_in(table), 1234568u);
    fileio::FileLock other;
    ASSERT_EQ(try_lock(other), fileio::FileLock::Result::Locked) << "given back on closing";

    op.boxes.clear();
    EXPECT_FALSE(batch_opened());
    ASSERT_EQ(op.boxes.size(), 1u);
    EXPECT_EQ(op.boxes[0].text, "The [" + table + "] is in use by another program!");
    EXPECT_EQ(capcode1_in(table), 1234568u);
    EXPECT_EQ(records().size(), 1u) << "no pager written";
}

// The batch dialog opens with Write holding the keyboard however it was last closed, so the
// space bar writes a pager and never just opens and closes the dialog; ticking the check box
// by mouse or keyboard leaves the keyboard on Write; Tab reads top to bottom.
TEST_F(BatchDialogTest, WriteHasTheKeyboardEveryTimeTheDialogOpens) {
    start();
    auto tab_to = [&](QDialog* dialog, const char* name) {
        QWidget* target = widget(dialog, name);
        for (int i = 0; i < 8 && QApplication::focusWidget() != target; ++i) {
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), target) << name;
    };
    struct Close {
        const char* how;
        std::function<void(QDialog*)> close;
    };
    const Close closes[] = {
        {"Exit by keyboard",
         [&](QDialog* d) {
             tab_to(d, "cmdExit");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
         }},
        {"round Close by keyboard",
         [&](QDialog* d) {
             tab_to(d, "Close1");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
         }},
        {"Escape", [&](QDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"check box ticked, then Exit",
         [&](QDialog* d) {
             tab_to(d, "chkConfirm");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
             EXPECT_EQ(QApplication::focusWidget(), widget(d, "cmdWrite"));
             widget<QCheckBox>(d, "chkConfirm")->click();
             EXPECT_EQ(QApplication::focusWidget(), widget(d, "cmdWrite"));
             tab_to(d, "cmdExit");
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
         }},
    };
    MainWindow& win = app->window();
    widget<QCheckBox>(&win, "optAuto1")->click();
    widget<QRadioButton>(&win, "WriteOpt")->click();
    widget<QRadioButton>(&win, "WriteOpt")->setFocus(Qt::TabFocusReason);
    int written = 0;
    for (const Close& c : closes) {
        SCOPED_TRACE(c.how);
        reopen([&](QDialog* dialog) {
            EXPECT_EQ(QApplication::focusWidget(), widget(dialog, "cmdWrite"));
            // Reading order from Write onwards: Exit, the close button, the check box above
            // the buttons, and Write again.
            std::string order;
            for (int i = 0; i < 4 && QApplication::focusWidget(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                order += QApplication::focusWidget()->objectName().toStdString() + " ";
            }
            EXPECT_EQ(order, "cmdExit Close1 chkConfirm cmdWrite ");
            space(dialog);
            ++written;
            EXPECT_TRUE(dialog->isVisible()) << "the space bar wrote a pager";
            c.close(dialog);
            EXPECT_FALSE(dialog->isVisible());
        });
        EXPECT_FALSE(app->editor().form2.open);
    }
    EXPECT_EQ(op.boxes.size(), static_cast<std::size_t>(written)) << "a Verify Success! each";
}

// "Verify Error!" keeps its text and names what differs as its details, as qrv47ctl does:
// the pager holds what was written, the window's image differs in three fields since.
TEST_F(BatchDialogTest, VerifyErrorNamesTheDifferingFields) {
    start();
    app->window().pager_write();
    op.boxes.clear();
    const std::pair<const char*, const char*> edits[] = {
        {"contrast", "7"}, {"baud", "2400 bps"}, {"capcode3", "1000008"}};
    for (const auto& [name, value] : edits) {
        const FieldDef* field = find_field(name);
        ASSERT_NE(field, nullptr) << name;
        const editor::EditOutcome outcome = editor::edit_field(app->editor(), *field, value);
        ASSERT_TRUE(outcome.kind == editor::EditOutcome::Kind::Applied ||
                    outcome.kind == editor::EditOutcome::Kind::AppliedWithWarnings)
            << name;
    }
    app->window().pager_verify();
    ASSERT_FALSE(op.boxes.empty());
    const RecordingOperator::Box& box = op.boxes.back();
    EXPECT_EQ(box.text, "Verify Error!");
    EXPECT_EQ(box.icon, Icon::Error);
    // The first few by address (the capcode's three bytes among them), then the rest counted.
    for (const char* line : {"0x0E9 (contrast): expected 07, pager 04\n", "(capcode3)",
                             "\n... and 2 more differing bytes"})
        EXPECT_NE(box.details.find(line), std::string::npos) << line << " in\n" << box.details;
    // How many in all comes first (the capcode takes more than one byte), then the lines.
    const std::size_t head = box.details.find(" differing bytes:\n");
    ASSERT_NE(head, std::string::npos) << box.details;
    EXPECT_EQ(box.details.substr(0, head), "7") << box.details;
}

// A pager declined at one of the checks counts as failed and says why in the status line, in
// red, as any failure does.
TEST_F(BatchDialogTest, ADeclinedPagerSaysWhyInRed) {
    const std::string memfile = folder + "/erased.bin";
    std::ofstream(memfile, std::ios::binary) << std::string(2048, '\xFF');
    options.link.memfile = memfile;
    start();
    op.answer = false;
    batch([&](QDialog* dialog) {
        space(dialog);
        ASSERT_FALSE(op.boxes.empty());
        EXPECT_EQ(op.boxes.back().text,
                  "The program data is empty ! \r\nAre you sure overwrite it?");
        EXPECT_EQ(text(dialog, "lblTally"), "Written: 0   Failed: 1");
        auto* status = widget<QLabel>(dialog, "Label1");
        EXPECT_EQ(status->text().trimmed(), "The program data is empty !");
        EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    });
}

// The checks on a pager ask with the "Pager Program" dialog already on the screen.
TEST_F(BatchDialogTest, PagerChecksAskWithTheDialogOnScreen) {
    const std::string memfile = folder + "/erased.bin";
    std::ofstream(memfile, std::ios::binary) << std::string(2048, '\xFF');
    options.link.memfile = memfile;
    start();
    app->window().pager_write();
    ASSERT_GE(op.boxes.size(), 1u);
    EXPECT_EQ(op.boxes[0].text, "The program data is empty ! \r\nAre you sure overwrite it?");
    EXPECT_TRUE(op.boxes[0].dialog_visible);
}

// A log that fills up stops the window's batch after the pager it could not log, with the
// reason; that pager's advance is in the table all the same.
TEST_F(BatchDialogTest, ALogThatCannotBeWrittenStopsTheBatch) {
    // Large enough for the register kept beside it (SQLite and its journal).
    constexpr std::size_t kFull = 8 * 1024 * 1024;
    options.simulated_as_real = true;
    options.link.log = folder + "/run.csv";
    qrv47::testing::fill_log(options.link.log, station::batch_log_header(), kFull);
    start();
    const std::string table = folder + "/default.tbl";
    batch([&](QDialog* dialog) {
        const qrv47::testing::FileSizeLimit disk_full(kFull);
        space(dialog);
        EXPECT_FALSE(dialog->isVisible()) << "the batch stopped";
        if (dialog->isVisible()) space(dialog);
    });
    // The pager's books are kept before its "Verify Success!" shows: the stop comes first.
    ASSERT_EQ(op.boxes.size(), 2u);
    const RecordingOperator::Box& stop = op.boxes[0];
    EXPECT_NE(stop.text.find("cannot write to " + options.link.log), std::string::npos)
        << stop.text;
    EXPECT_NE(stop.text.find("; the batch stops"), std::string::npos) << stop.text;
    EXPECT_EQ(stop.icon, Icon::Error);
    EXPECT_EQ(op.boxes[1].text, "Verify Success!");
    EXPECT_EQ(capcode1_in(table), 1234568u);
    EXPECT_FALSE(app->editor().form2.open);
}

// A log that cannot be opened is said at start-up and again before each pager, which is then
// not written: no pager goes unlogged.
TEST_F(BatchDialogTest, NoPagerIsWrittenWhileTheLogCannotBeOpened) {
    options.simulated_as_real = true;
    options.link.log = folder + "/no/such/folder/run.csv";
    start();
    ASSERT_EQ(op.boxes.size(), 1u) << "said at start-up";
    expect_no_pager_written();
}

// A batch takes its capcodes from the register: capcodes other stations programmed are passed
// over, said once when the dialog opens (its lines show what the next pager gets before Write
// is pressed), and every pager is recorded with the capcodes it received.
TEST_F(BatchDialogTest, ABatchPassesOverProgrammedCapcodesAndRecordsEveryPager) {
    options.simulated_as_real = true;
    programmed_elsewhere({1234567, 1234568});
    start();
    const std::string table = folder + "/default.tbl";
    batch([&](QDialog* dialog) {
        EXPECT_EQ(text(dialog, "lblAuto1"), " 1st capcode : 1234569") << "before the first";
        // Said in the window's status line: a box would take the Space meant for the pager.
        EXPECT_TRUE(op.boxes.empty()) << op.boxes.front().text;
        EXPECT_EQ(text(&app->window(), "lblMsg"), skip_note({1234569, 1234567}));
        widget<QCheckBox>(dialog, "chkConfirm")->click();
        for (int pager = 0; pager < 3; ++pager) {
            space(dialog);
            EXPECT_EQ(text(dialog, "lblAuto1"),
                      " 1st capcode : " + std::to_string(1234570 + pager));
        }
        EXPECT_TRUE(op.boxes.empty()) << op.boxes.front().text;
    });
    EXPECT_EQ(capcode1_in(table), 1234572u);
    std::set<std::uint32_t> ours;
    for (const reg::PagerRecord& r : records()) {
        if (r.program != "qrv47") continue;
        EXPECT_EQ(r.outcome, reg::kVerified);
        EXPECT_TRUE(r.capcodes[0].increased);
        EXPECT_FALSE(r.capcodes[1].increased) << "capcode 2 is not increased";
        EXPECT_EQ(r.image_sha256.size(), 64u);
        ours.insert(r.capcodes[0].value);
    }
    EXPECT_EQ(ours, (std::set<std::uint32_t>{1234569, 1234570, 1234571}));
    EXPECT_TRUE(reservations().empty());
}

// The same batch on a register a shop's stations share.
TEST_F(BatchDialogTest, ABatchOnASharedRegisterPassesOverWhatAnotherStationProgrammed) {
    qrv47::testing::PostgresEngine engine;
    std::string why;
    location = engine.create(why);
    if (location.empty()) QRV47_NEED_SERVER(why);
    setenv("QRV47_REGISTER", location.c_str(), 1);
    options.simulated_as_real = true;
    programmed_elsewhere({1234567});
    start();
    batch([&](QDialog* dialog) {
        EXPECT_EQ(text(dialog, "lblAuto1"), " 1st capcode : 1234568");
        widget<QCheckBox>(dialog, "chkConfirm")->click();
        space(dialog);
        space(dialog);
    });
    std::set<std::uint32_t> given;
    for (const reg::PagerRecord& r : records()) given.insert(r.capcodes[0].value);
    EXPECT_EQ(given, (std::set<std::uint32_t>{1234567, 1234568, 1234569}));
    EXPECT_TRUE(reservations().empty());
    app.reset();
}

// A register that cannot be opened is said at start-up, and again before each pager, which
// is then not written: no pager goes unrecorded.  A batch's first pager is refused the same
// way, and the batch stops.
TEST_F(BatchDialogTest, NoPagerIsWrittenWhileTheRegisterCannotBeOpened) {
    location = folder + "/no/such/folder/register.sqlite";
    setenv("QRV47_REGISTER", location.c_str(), 1);
    options.simulated_as_real = true;
    options.link.log = folder + "/run.csv";
    start();
    ASSERT_EQ(op.boxes.size(), 1u) << "said at start-up";
    EXPECT_EQ(op.boxes[0].icon, Icon::Error);
    expect_no_pager_written();

    op.boxes.clear();
    batch([&](QDialog* dialog) {
        space(dialog);
        EXPECT_FALSE(dialog->isVisible()) << "the batch stopped";
    });
    ASSERT_EQ(op.boxes.size(), 1u);
    EXPECT_NE(op.boxes[0].text.find("; no pager is written"), std::string::npos)
        << op.boxes[0].text;
    EXPECT_EQ(op.boxes[0].icon, Icon::Error);
    EXPECT_TRUE(app->editor().form2.stopped);
    EXPECT_FALSE(std::filesystem::exists(folder + "/default.tbl")) << "no advance kept";
    for (const std::string& line : log_lines())
        EXPECT_EQ(line.find("1234567"), std::string::npos) << "logged: " << line;
}

// A single write of a capcode another pager has asks first, naming where and when: No writes
// nothing, Yes writes and records the pager.
TEST_F(BatchDialogTest, ASingleWriteOfAProgrammedCapcodeAsksFirst) {
    options.simulated_as_real = true;
    programmed_elsewhere({1234567});
    start();
    const sim::PagerMemory* pager = app->session().simulated_memory();
    ASSERT_NE(pager, nullptr);
    const auto before = pager->image();
    op.answer = false;
    app->window().pager_write();
    ASSERT_EQ(op.boxes.size(), 1u);
    EXPECT_EQ(op.boxes[0].text.rfind("Capcode 1234567 is already in a pager programmed on "
                                     "2026-05-01 at station bench2",
                                     0),
              0u)
        << op.boxes[0].text;
    EXPECT_EQ(pager->image(), before) << "No writes nothing";
    EXPECT_EQ(records().size(), 1u);

    op.answer = true;
    app->window().pager_write();
    const auto all = records();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all.back().program, "qrv47");
    EXPECT_EQ(all.back().outcome, reg::kVerified);
    EXPECT_EQ(all.back().capcodes[0].value, 1234567u);
    EXPECT_FALSE(all.back().capcodes[0].increased) << "a single write hands out nothing";
}

// --simulate is a rehearsal: it shows where the batch would continue from the register, and
// neither writes the register nor creates one that is not there.
TEST_F(BatchDialogTest, ASimulatedBatchOnlyReadsTheRegister) {
    start();
    batch([&](QDialog* dialog) {
        space(dialog);
        space(dialog);
    });
    EXPECT_FALSE(std::filesystem::exists(register_file));
    // Nor does a rehearsal keep its advance in a table: the real run starts where it would.
    EXPECT_FALSE(std::filesystem::exists(folder + "/default.tbl"));
    EXPECT_TRUE(app->editor().modified()) << "the advance is in the window, unsaved";
    app.reset();

    programmed_elsewhere({1234567, 1234568});
    auto bytes = [&] {
        std::ifstream in(register_file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string kept = bytes();
    op.boxes.clear();
    start();
    batch([&](QDialog* dialog) {
        // The table's own first capcodes are programmed elsewhere.
        EXPECT_EQ(text(dialog, "lblAuto1"), " 1st capcode : 1234569");
        space(dialog);
    });
    const std::string note = skip_note({1234569, 1234567});
    for (const RecordingOperator::Box& box : op.boxes) EXPECT_NE(box.text, note);
    EXPECT_EQ(text(&app->window(), "lblMsg"), note);
    EXPECT_EQ(bytes(), kept);
    EXPECT_EQ(records().size(), 2u);
}

// Practice (--simulate --register FILE) records the simulated pagers in that register and, as
// every rehearsal, leaves the table file as it is for the real run.
TEST_F(BatchDialogTest, PracticeRecordsItsPagersAndLeavesTheTableAlone) {
    options.link.register_location = location;
    options.record_simulated = true;
    start();
    batch([&](QDialog* dialog) {
        space(dialog);
        space(dialog);
    });
    EXPECT_EQ(records().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(folder + "/default.tbl"));
    EXPECT_TRUE(app->editor().modified()) << "the advance is in the window, unsaved";
}

// Station settings take effect on OK: the next pager goes into the log the settings now name,
// under the station name they now give.
TEST_F(BatchDialogTest, NewStationSettingsTakeEffectAtOnce) {
    options.simulated_as_real = true;
    start();
    const std::string log = folder + "/new.csv";
    std::ofstream(folder + "/settings") << "log=" << log << "\nstation=bench9\n";
    app->take_new_settings();
    batch([&](QDialog* dialog) {
        space(dialog);
        space(dialog);
    });
    std::ifstream in(log);
    const std::string logged((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(logged.find(",1,=\"1234567\""), std::string::npos) << logged;
    EXPECT_NE(logged.find("\"bench9\""), std::string::npos) << logged;
}

// A register that cannot take a pager's record stops the batch with the reason; the pager is
// logged all the same, and its advance is in the table.
TEST_F(BatchDialogTest, ARegisterThatCannotBeWrittenStopsTheBatch) {
    options.simulated_as_real = true;
    options.link.log = folder + "/run.csv";
    programmed_elsewhere({1});  // creates the register
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(register_file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER full BEFORE INSERT ON pagers BEGIN "
                               "SELECT RAISE(ABORT, 'database or disk is full'); END",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    start();
    const std::string table = folder + "/default.tbl";
    batch([&](QDialog* dialog) {
        widget<QCheckBox>(dialog, "chkConfirm")->click();
        space(dialog);
        EXPECT_FALSE(dialog->isVisible()) << "the batch stopped";
        if (dialog->isVisible()) space(dialog);
    });
    ASSERT_FALSE(op.boxes.empty());
    const RecordingOperator::Box& last = op.boxes.back();
    EXPECT_NE(last.text.find("disk is full"), std::string::npos) << last.text;
    EXPECT_NE(last.text.find("; the batch stops"), std::string::npos) << last.text;
    EXPECT_EQ(last.icon, Icon::Error);
    EXPECT_EQ(capcode1_in(table), 1234568u);
    std::ifstream log(options.link.log);
    std::string line;
    int rows = 0;
    while (std::getline(log, line))
        if (line.find("1234567") != std::string::npos) ++rows;
    EXPECT_EQ(rows, 1) << "the pager programmed is logged";
}

// A batch stopped before a pager (capcode 1 would run into capcode 2) gives back the capcode it
// took for it.
TEST_F(BatchDialogTest, ABatchStoppedBeforeAPagerReleasesItsCapcode) {
    options.simulated_as_real = true;
    // Capcode 2 goes into every pager of the batch: the shop's group capcode.
    ASSERT_TRUE(open_register()->group_add({1234568, 1234568}).is_ok());
    start();
    editor::Editor& ed = app->editor();
    ed.image[capcode_address(1)] |= 0x80;
    store_capcode(ed.image, 1, 1234568);
    ed.read_capcode();
    app->window().render();
    batch([&](QDialog* dialog) {
        widget<QCheckBox>(dialog, "chkConfirm")->click();
        space(dialog);
        if (dialog->isVisible()) space(dialog);
        EXPECT_FALSE(dialog->isVisible()) << "the batch stopped";
    });
    EXPECT_TRUE(ed.form2.stopped);
    EXPECT_EQ(records().size(), 1u);
    EXPECT_TRUE(reservations().empty());
}

// A failure's box is not closed by the space bar that writes the next pager; Enter closes it.
TEST(FailureBox, TheSpaceBarDoesNotDismissAFailure) {
    testing::qt_app();
    QtOperator op;
    bool space_kept_it = false, enter_closed_it = false;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QTest::keyClick(target, Qt::Key_Space);
        QTest::keyClick(target, Qt::Key_Space);
        QApplication::processEvents();
        space_kept_it = box->isVisible();
        target = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QTest::keyClick(target, Qt::Key_Return);
        QApplication::processEvents();
        enter_closed_it = !box->isVisible();
        if (box->isVisible()) box->done(0);
    });
    op.message("Verify Error!", Icon::Error);
    EXPECT_EQ(icon, QMessageBox::Critical);
    EXPECT_TRUE(space_kept_it);
    EXPECT_TRUE(enter_closed_it);
}

}  // namespace
}  // namespace qrv47::ui
