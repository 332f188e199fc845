// The window's batch over three programmer boards: the gang dialog driven from the keyboard,
// each board a simulated one answering on a pseudo-terminal over the real USB link, the boards
// sharing the window's table, register and log.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "../register/register_engines.h"
#include "../register/station_process.h"
#include "fileio/file_lock.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "qt_app.h"
#include "register/register.h"
#include "tablefile/table_file.h"
#include "ui/application.h"
#include "station/job_desk.h"
#include "ui/dialogs/gang_dialog.h"

namespace qrv47::ui {
namespace {

using qrv47::testing::Board;
using qrv47::testing::PostgresEngine;
using qrv47::testing::slurp;
using qrv47::testing::SqliteEngine;

constexpr std::uint32_t kStart = 1600000;

// Boxes are answered without a screen and kept.  A board's pager stays in its simulated
// memory between two writes, so a board's second pager comes back holding its first's
// capcodes: the operator says `write_over` to the question about it, No to any other.
class QuietOperator : public QtOperator {
public:
    std::vector<std::string> said;
    std::vector<std::string> returned;  // the returned-pager questions, as asked
    bool write_over = true;

protected:
    void show_message(const std::string& text, Icon, const std::string&) override {
        said.push_back(text);
    }
    bool show_question(const std::string& text, Icon) override {
        said.push_back(text);
        if (text.find("Write over it?") == std::string::npos) return false;
        returned.push_back(text);
        return write_over;
    }
};

template <typename Engine>
class GangWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ui::testing::qt_app();
        std::string why;
        location = engine.create(why);
        if (location.empty()) QRV47_NEED_SERVER(why);
        char tmpl[] = "/tmp/qrv47-gang-window-XXXXXX";
        folder = mkdtemp(tmpl);
        table = folder + "/gang.tbl";
        PagerImage image = assemble_default_image(default_tables());
        store_capcode(image, 0, kStart);
        ASSERT_TRUE(write_table_file(table, image).is_ok());
        Status error;
        reg = reg::Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
    }
    void TearDown() override {
        app.reset();
        boards.clear();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    // `silent`: the boards (from 0) with nothing answering behind their pty.  `simulated`: the
    // window's simulate mode, which makes a board of its own per port named (kept as a real
    // run would keep them, in the register and the table).
    void start(const std::set<int>& silent = {}, bool simulated = false) {
        AppOptions options;
        options.link.link = LinkType::Usb;
        options.link.link_given = true;
        options.link.register_location = location;
        options.link.log = folder + "/run.csv";
        options.file = table;
        if (simulated) {
            options.link.simulate = true;
            options.simulated_as_real = true;
            options.boards = {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"};
            named = options.boards;
        }
        for (int k = 0; k < 3 && !simulated; ++k) {
            boards.push_back(std::make_unique<Board>());
            ASSERT_TRUE(boards.back()->opened.is_ok()) << boards.back()->opened.message();
            if (silent.count(k)) boards.back()->thread.reset();
            options.boards.push_back(boards.back()->sim->device_path());
            named.push_back(options.boards.back());
        }
        // The window's own link: the first board's port is probed at start-up as usual.
        if (!simulated) options.link.port = options.boards.front();
        app = std::make_unique<Application>(op, options, folder);
        app->start_up();
        app->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app->window()));
    }

    // Opens the gang dialog (capcode 1 increased, the space bar in Write Mode; or `open`) and
    // runs `drive` with it; then closes it with Esc.
    void gang(const std::function<void(GangDialog&)>& drive,
              const std::function<void()>& open = {}) {
        MainWindow& win = app->window();
        auto* write_mode = win.findChild<QRadioButton*>("WriteOpt");
        if (!open) {
            win.findChild<QCheckBox*>("optAuto1")->click();
            write_mode->click();
            write_mode->setFocus(Qt::TabFocusReason);
        }
        bool driven = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<GangDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            poll.stop();
            driven = true;
            drive(*dialog);
            key(*dialog, Qt::Key_Escape);
            if (dialog->isVisible()) ADD_FAILURE() << "Esc did not close the gang dialog";
            if (dialog->isVisible()) dialog->done(0);
        });
        poll.start();
        if (open)
            open();
        else
            QTest::keyClick(write_mode, Qt::Key_Space);
        EXPECT_TRUE(driven) << "the gang dialog did not open";
    }

    // A key as the operator presses it: to the widget with the keyboard (a board's slot).
    static void key(GangDialog& d, Qt::Key k) {
        QWidget* w = d.focusWidget();
        EXPECT_NE(w, nullptr) << "no board's slot has the keyboard";
        QTest::keyClick(w ? w : &d, k);
    }
    static bool idle(GangDialog& d) {
        return QTest::qWaitFor([&] { return !d.panel().any_busy(); }, 120000);
    }

    std::vector<reg::PagerRecord> records() {
        std::vector<reg::PagerRecord> found;
        EXPECT_TRUE(reg->find(reg::Filter{}, found).is_ok());
        return found;
    }
    std::string port(int k) const {
        return boards.at(static_cast<std::size_t>(k))->sim->device_path();
    }

    Engine engine;
    QuietOperator op;
    std::string location, folder, table;
    std::unique_ptr<reg::Register> reg;
    std::vector<std::unique_ptr<Board>> boards;
    std::vector<std::string> named;  // the boards' ports as the settings name them
    std::unique_ptr<Application> app;
};

using Engines = ::testing::Types<SqliteEngine, PostgresEngine>;
struct EngineNames {
    template <typename T>
    static std::string GetName(int) {
        return T::kName;
    }
};
TYPED_TEST_SUITE(GangWindow, Engines, EngineNames);

// The space bar writes all three boards at once; key 2 then writes board 2 alone.  Every
// pager gets its own capcode, on record under its board, and the table goes on after them.
TYPED_TEST(GangWindow, SpaceWritesEveryBoardAndADigitItsBoardAlone) {
    this->start();
    // The table is the batch's while the dialog is open, as the one-board dialog holds it.
    const auto try_lock = [&] {
        fileio::FileLock other;
        return other.acquire(this->table, std::chrono::milliseconds(0));
    };
    this->gang([&](GangDialog& d) {
        ASSERT_EQ(d.panel().boards().size(), 3u);
        EXPECT_EQ(try_lock(), fileio::FileLock::Result::InUse);
        this->key(d, Qt::Key_Space);
        // All three at once: none waits for another to finish.
        for (const editor::BoardSlot& s : d.panel().boards())
            EXPECT_NE(s.state, editor::BoardState::Idle) << s.port;
        // Nobody leaves pagers half written: Esc does nothing while a board writes.
        this->key(d, Qt::Key_Escape);
        EXPECT_TRUE(d.isVisible()) << "closed while its boards were writing";
        ASSERT_TRUE(this->idle(d));
        for (const editor::BoardSlot& s : d.panel().boards()) {
            EXPECT_EQ(s.outcome, "Verify Success!") << s.port;
            EXPECT_EQ(s.done, 1) << s.port;
        }
        EXPECT_TRUE(this->op.returned.empty()) << "fresh pagers asked about";
        const std::string first = d.panel().boards()[1].capcode1;
        this->key(d, Qt::Key_2);
        EXPECT_EQ(d.panel().boards()[0].state, editor::BoardState::Idle);
        EXPECT_NE(d.panel().boards()[1].state, editor::BoardState::Idle);
        EXPECT_EQ(d.panel().boards()[2].state, editor::BoardState::Idle);
        ASSERT_TRUE(this->idle(d));
        // Board 2's pager came back holding its first capcode: asked, naming the board.
        ASSERT_EQ(this->op.returned.size(), 1u);
        EXPECT_EQ(this->op.returned[0].rfind("Board 2 (" + this->port(1) + "):", 0), 0u)
            << this->op.returned[0];
        EXPECT_NE(this->op.returned[0].find("capcode " + first + ","), std::string::npos)
            << this->op.returned[0];
        EXPECT_EQ(d.panel().boards()[1].done, 2);
        EXPECT_EQ(d.panel().tally_text(), "Done: 4   Failed: 0   In all: 4");
        // What a screen reader says of a slot.
        const QString name = d.findChild<QWidget*>("board2")->accessibleName();
        EXPECT_TRUE(name.startsWith(
            QString::fromStdString("Board 2, " + this->port(1) + ", idle, capcode ")))
            << name.toStdString();
        for (QProgressBar* bar : d.findChildren<QProgressBar*>())
            EXPECT_TRUE(bar->accessibleName().endsWith(" progress")) << "a bar without a name";
    });
    EXPECT_EQ(try_lock(), fileio::FileLock::Result::Locked) << "given back on closing";
    const std::vector<reg::PagerRecord> pagers = this->records();
    ASSERT_EQ(pagers.size(), 4u) << (this->op.said.empty() ? "" : this->op.said.front());
    std::set<std::uint32_t> capcodes;
    std::map<std::string, int> per_board;
    for (const reg::PagerRecord& p : pagers) {
        EXPECT_EQ(p.outcome, reg::kVerified) << p.message;
        EXPECT_TRUE(capcodes.insert(p.capcodes[0].value).second)
            << "capcode " << p.capcodes[0].value << " given twice";
        ++per_board[p.port];
    }
    EXPECT_EQ(*capcodes.begin(), kStart);
    EXPECT_EQ(*capcodes.rbegin(), kStart + 3);
    EXPECT_EQ(per_board, (std::map<std::string, int>{
                             {this->port(0), 1}, {this->port(1), 2}, {this->port(2), 1}}));
    // The advance is in the table and in the window.
    const TableRead read = read_table_file(this->table);
    ASSERT_EQ(read.outcome, TableRead::Ok);
    EXPECT_EQ(read_capcode_value(read.image, 0), kStart + 4);
    EXPECT_EQ(read_capcode_value(this->app->editor().image, 0), kStart + 4);
    EXPECT_FALSE(this->app->editor().modified());
}

// The operator will not write over a pager that comes back: nothing is written, recorded or
// logged for it, the slot says it was declined (no failure), and its capcode goes back - the
// board's next pager, written over, gets it.
TYPED_TEST(GangWindow, DecliningAReturnedPagerWritesNothingAndGivesItsCapcodeBack) {
    this->start();
    this->gang([&](GangDialog& d) {
        this->key(d, Qt::Key_Space);
        ASSERT_TRUE(this->idle(d));
        this->op.write_over = false;
        this->key(d, Qt::Key_3);
        ASSERT_TRUE(this->idle(d));
        ASSERT_EQ(this->op.returned.size(), 1u);
        const editor::BoardSlot& slot = d.panel().boards()[2];
        EXPECT_FALSE(slot.failed);
        EXPECT_EQ(slot.outcome, "Declined: nothing was written over the pager");
        EXPECT_EQ(slot.done, 1);
        EXPECT_EQ(slot.failures, 0);
        EXPECT_EQ(d.panel().tally_text(), "Done: 3   Failed: 0   In all: 3");
        EXPECT_EQ(this->records().size(), 3u) << "the declined pager was recorded";
        this->op.write_over = true;
        this->key(d, Qt::Key_3);
        ASSERT_TRUE(this->idle(d));
        EXPECT_EQ(d.panel().boards()[2].done, 2);
    });
    std::set<std::uint32_t> capcodes;
    for (const reg::PagerRecord& p : this->records()) {
        EXPECT_EQ(p.outcome, reg::kVerified) << p.message;
        capcodes.insert(p.capcodes[0].value);
    }
    // The declined pager's capcode went to the next: none passed over, none twice.
    EXPECT_EQ(capcodes, (std::set<std::uint32_t>{kStart, kStart + 1, kStart + 2, kStart + 3}));
    std::size_t lines = 0;
    for (char c : slurp(this->folder + "/run.csv")) lines += c == '\n';
    EXPECT_EQ(lines, 5u) << "a header and four pagers";
}

// A board with nothing answering fails on its slot alone - red, the error icon, named as
// failed - while the other two verify; the failure is in the production log under its board.
TYPED_TEST(GangWindow, AFailureShowsOnItsSlotOnly) {
    this->start({1});
    this->gang([&](GangDialog& d) {
        this->key(d, Qt::Key_Space);
        ASSERT_TRUE(this->idle(d));
        const auto& seen = d.panel().boards();
        EXPECT_EQ(seen[0].outcome, "Verify Success!");
        EXPECT_EQ(seen[2].outcome, "Verify Success!");
        EXPECT_TRUE(seen[1].failed);
        EXPECT_FALSE(seen[1].outcome.empty());
        EXPECT_EQ(d.panel().tally_text(), "Done: 2   Failed: 1   In all: 3");
        QWidget* failed = d.findChild<QWidget*>("board2");
        EXPECT_TRUE(failed->accessibleName().contains("failed: "))
            << failed->accessibleName().toStdString();
        EXPECT_TRUE(failed->styleSheet().contains("red"));
        auto* outcome = failed->findChild<QLabel*>("outcome");
        EXPECT_TRUE(outcome->styleSheet().contains("rgb(255, 0, 0)"))
            << outcome->styleSheet().toStdString();
        for (const char* other : {"board1", "board3"})
            EXPECT_FALSE(d.findChild<QWidget*>(other)->accessibleName().contains("failed"));
    });
    std::set<std::uint32_t> capcodes;
    for (const reg::PagerRecord& p : this->records()) {
        if (p.outcome != reg::kVerified) {
            EXPECT_EQ(p.port, this->port(1));
            continue;
        }
        EXPECT_NE(p.port, this->port(1));
        EXPECT_TRUE(capcodes.insert(p.capcodes[0].value).second);
    }
    EXPECT_EQ(capcodes.size(), 2u);
    const std::string log = slurp(this->folder + "/run.csv");
    // The failed board's line (its port quoted: /dev/pts/1 is also the start of /dev/pts/10).
    const std::size_t at = log.find("\"" + this->port(1) + "\"");
    ASSERT_NE(at, std::string::npos) << log;
    const std::size_t from = log.rfind('\n', at) + 1;
    const std::string board_line = log.substr(from, log.find('\n', at) - from);
    EXPECT_EQ(board_line.find(",ok,"), std::string::npos)
        << "the failure is logged as good: " << log;
}

// The window's simulate mode with three boards chosen: one simulated board per port, each on
// a pseudo-terminal of its own over the real USB link; the ports only name them.
TYPED_TEST(GangWindow, SimulateModeSimulatesOneBoardPerPort) {
    this->start({}, true);
    this->gang([&](GangDialog& d) {
        this->key(d, Qt::Key_Space);
        ASSERT_TRUE(this->idle(d));
        EXPECT_EQ(d.panel().tally_text(), "Done: 3   Failed: 0   In all: 3");
    });
    std::set<std::string> ports;
    std::set<std::uint32_t> capcodes;
    for (const reg::PagerRecord& p : this->records()) {
        EXPECT_EQ(p.outcome, reg::kVerified) << p.message;
        EXPECT_EQ(p.link, "usb-simulated");
        ports.insert(p.port);
        capcodes.insert(p.capcodes[0].value);
    }
    EXPECT_EQ(ports, (std::set<std::string>{"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyUSB2"}));
    EXPECT_EQ(capcodes, (std::set<std::uint32_t>{kStart, kStart + 1, kStart + 2}));
}

// The Job dialog's Write on a station with several boards gives every board the job: capcode 1
// from the job's block, and the job, its table and each pager's label (asked as each board
// starts its pager) in each record.
TYPED_TEST(GangWindow, AJobsWriteGivesEveryBoardTheJob) {
    this->start({}, true);
    reg::Job job;
    job.name = "ward-5";
    job.labels_ask = true;
    job.table_file = this->table;
    const PagerImage image = read_table_file(this->table).image;
    job.table_data.assign(image.begin(), image.end());
    job.block_first = 1500000;
    job.block_count = 5;
    std::uint32_t skipped = 0;
    ASSERT_TRUE(this->reg->job_new(job, skipped));
    std::optional<reg::Job> made;
    ASSERT_TRUE(this->reg->job_find("ward-5", made));
    ASSERT_TRUE(made);
    ASSERT_TRUE(this->app->jobs().load(*made));
    this->gang(
        [&](GangDialog& d) {
            // Each label box runs its own event loop: the typist is a timer.
            int typed = 0;
            QTimer typist;
            typist.setInterval(10);
            QObject::connect(&typist, &QTimer::timeout, [&] {
                auto* ask = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
                if (!ask) return;
                ask->setTextValue(QStringLiteral("Bed %1").arg(++typed));
                ask->accept();
            });
            typist.start();
            this->key(d, Qt::Key_Space);
            EXPECT_TRUE(QTest::qWaitFor([&] { return typed == 3; }, 60000));
            ASSERT_TRUE(this->idle(d));
            EXPECT_EQ(d.panel().tally_text(), "Done: 3   Failed: 0   In all: 3");
        },
        [&] {
            editor::JobDesk::Pager pager{};
            this->app->jobs().write(*made, "", pager);
        });
    this->app->jobs().finish();
    std::set<std::uint32_t> capcodes;
    std::set<std::string> labels;
    for (const reg::PagerRecord& p : this->records()) {
        EXPECT_EQ(p.outcome, reg::kVerified) << p.message;
        EXPECT_EQ(p.job, made->id);
        EXPECT_EQ(p.table, this->table);
        capcodes.insert(p.capcodes[0].value);
        labels.insert(p.label);
    }
    EXPECT_EQ(capcodes, (std::set<std::uint32_t>{1500000, 1500001, 1500002}));
    EXPECT_EQ(labels, (std::set<std::string>{"Bed 1", "Bed 2", "Bed 3"}));
}

}  // namespace
}  // namespace qrv47::ui
