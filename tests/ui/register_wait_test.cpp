// The window's batch on a programming register that stops answering or drops its connection:
// the window keeps painting and running its timers while a register call waits, takes no Pager
// command meanwhile, and opens a dropped connection again for the next pager.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "../register/register_engines.h"
#include "qt_app.h"
#include "register/database.h"
#include "register/register.h"
#include "ui/application.h"
#include "ui/dialogs/programming_dialog.h"

namespace qrv47::ui {
namespace {

class SilentOperator : public QtOperator {
public:
    std::vector<std::string> boxes;

protected:
    void show_message(const std::string& text, Icon, const std::string&) override {
        boxes.push_back(text);
    }
    bool show_question(const std::string& text, Icon) override {
        boxes.push_back(text);
        return true;
    }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : widget_(w) { w->installEventFilter(this); }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }

private:
    QWidget* widget_;
};

enum class Engine { Sqlite, Postgres };

// Holds the register's next call up as a hung server does, and lets it go.  SQLite: another
// connection holds the write lock.  PostgreSQL: the server process serving the window is
// stopped (SIGSTOP).  A watchdog lets go after a while, so a window that waits on the
// register's call itself fails the test instead of hanging it.
class RegisterHold {
public:
    virtual ~RegisterHold() {
        // The derived let_go is gone by now: derived classes end with end_hold().
        if (watchdog_.joinable()) watchdog_.join();
    }
    bool hold() {
        if (!take()) return false;
        watchdog_ = std::thread([this] {
            for (int i = 0; i < 100 && !released_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            let_go();
        });
        return true;
    }
    void let_go() {
        if (!released_.exchange(true)) give_back();
    }

protected:
    virtual bool take() = 0;
    virtual void give_back() = 0;
    void end_hold() {
        let_go();
        if (watchdog_.joinable()) watchdog_.join();
    }

private:
    std::atomic<bool> released_{false};
    std::thread watchdog_;
};

class SqliteHold : public RegisterHold {
public:
    explicit SqliteHold(std::string file) : file_(std::move(file)) {}
    ~SqliteHold() override {
        end_hold();
        if (db_) sqlite3_close(db_);
    }

protected:
    bool take() override {
        return sqlite3_open(file_.c_str(), &db_) == SQLITE_OK &&
               sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void give_back() override {
        if (db_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    std::string file_;
    sqlite3* db_ = nullptr;
};

// The window's own server processes, found by the application name its connection gives.
std::vector<int> backends(reg::Database& admin, const std::string& application) {
    std::vector<int> pids;
    const reg::Result r =
        admin.run("SELECT pid FROM pg_stat_activity WHERE application_name = ?", {application});
    for (const reg::Row& row : r.rows)
        if (row.size() == 1 && row[0]) pids.push_back(std::stoi(*row[0]));
    return pids;
}

class PostgresHold : public RegisterHold {
public:
    PostgresHold(reg::Database& admin, std::string application)
        : admin_(admin), application_(std::move(application)) {}
    ~PostgresHold() override { end_hold(); }

protected:
    bool take() override {
        stopped_ = backends(admin_, application_);
        for (int pid : stopped_) ::kill(pid, SIGSTOP);
        return !stopped_.empty();
    }
    void give_back() override {
        for (int pid : stopped_) ::kill(pid, SIGCONT);
    }

private:
    reg::Database& admin_;
    std::string application_;
    std::vector<int> stopped_;
};

class RegisterWaitTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        testing::qt_app();
        char tmpl[] = "/tmp/qrv47-register-wait-XXXXXX";
        folder = mkdtemp(tmpl);
        options.link.simulate = true;
        options.simulated_as_real = true;
        application = "qrv47-wait-test-" + std::to_string(::getpid());
        if (GetParam() == Engine::Sqlite) {
            location = folder + "/register.sqlite";
        } else {
            std::string why;
            location = postgres.create(why);
            if (location.empty()) QRV47_NEED_SERVER(why);
            // The window's connection names itself, so the test finds its server process.
            location += "&application_name=" + application;
            Status error;
            admin = reg::open_postgres(std::getenv("QRV47_TEST_POSTGRES"), error);
            ASSERT_TRUE(admin) << error.message();
        }
        setenv("QRV47_REGISTER", location.c_str(), 1);
    }
    void TearDown() override {
        app.reset();
        // The tests after this one in the same program keep their own register.
        unsetenv("QRV47_REGISTER");
        std::filesystem::remove_all(folder);
    }
    void start() {
        app = std::make_unique<Application>(op, options, folder);
        app->start_up();
        app->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window()));
    }
    std::unique_ptr<RegisterHold> holder() {
        if (GetParam() == Engine::Sqlite) return std::make_unique<SqliteHold>(location);
        return std::make_unique<PostgresHold>(*admin, application);
    }
    template <typename T = QWidget>
    T* widget(QWidget* root, const char* name) {
        T* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // A quiet batch with capcode 1 increased; `drive` runs once its dialog waits for a pager.
    void batch(const std::function<void(QDialog*)>& drive) {
        MainWindow& win = app->window();
        widget<QCheckBox>(&win, "optAuto1")->click();
        auto* write_mode = widget<QRadioButton>(&win, "WriteOpt");
        write_mode->click();
        bool driven = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != "Form2" || !dialog->isVisible()) return;
            // Write is usable once the board has shown the first pager's capcodes.
            if (!widget<QPushButton>(dialog, "cmdWrite")->isEnabled()) return;
            poll.stop();
            driven = true;
            widget<QCheckBox>(dialog, "chkConfirm")->click();
            drive(dialog);
            if (dialog->isVisible()) widget<QPushButton>(dialog, "cmdExit")->click();
        });
        poll.start();
        win.pager_write();
        EXPECT_TRUE(driven);
    }
    // Write, and back once that pager has ended (the board writes it on its own thread) and the
    // dialog waits for the next, or has closed.  The watchdog lets a held register go long
    // before the limit here.
    void write(QDialog* dialog) {
        press_write(dialog);
        const editor::ProgrammingDialog& form2 = app->editor().form2;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form2.open || form2.cmdWrite.enabled; }, 120000));
    }
    void press_write(QDialog* dialog) { widget<QPushButton>(dialog, "cmdWrite")->click(); }
    std::string text(QDialog* dialog, const char* label) {
        return widget<QLabel>(dialog, label)->text().toStdString();
    }
    std::set<std::uint32_t> recorded_capcodes() {
        Status error;
        auto r = reg::Register::open(location, error);
        EXPECT_TRUE(r) << error.message();
        std::vector<reg::PagerRecord> all;
        if (r) EXPECT_TRUE(r->find({}, all));
        std::set<std::uint32_t> out;
        for (const reg::PagerRecord& p : all) {
            EXPECT_EQ(p.outcome, reg::kVerified);
            out.insert(p.capcodes[0].value);
        }
        return out;
    }

    SilentOperator op;
    AppOptions options;
    std::string folder, location, application;
    qrv47::testing::PostgresEngine postgres;
    std::unique_ptr<reg::Database> admin;
    std::unique_ptr<Application> app;
};

// While the register holds a pager's reservation up, the window's thread is free: Write
// returns at once with the pager under way on the board's thread (nothing of it shown as
// ended), the dialog repaints, a timer of the window keeps firing, and a second Write or an
// Escape meanwhile is refused.  The register is let go from that timer once the dialog has
// repainted: the pager is written only if the window went on with its events while it waited.
TEST_P(RegisterWaitTest, AHungRegisterLeavesTheWindowRunningAndTakesNoSecondPager) {
    start();
    batch([&](QDialog* dialog) {
        write(dialog);  // the first pager: the register is made and holds it
        auto hold = holder();
        ASSERT_TRUE(hold->hold());
        const editor::ProgrammingDialog& form2 = app->editor().form2;
        press_write(dialog);
        EXPECT_FALSE(form2.cmdWrite.enabled) << "Write waited for the pager";
        EXPECT_FALSE(form2.cmdExit.enabled);
        EXPECT_EQ(text(dialog, "lblTally"), "Written: 1   Failed: 0");
        PaintCounter painted(dialog);
        int ticks = 0;
        QTimer tick;
        tick.setInterval(20);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            ++ticks;
            if (ticks == 3) dialog->update();
            if (ticks == 5) {
                press_write(dialog);  // Write again while the register waits
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
            if (ticks >= 10 && painted.count > 0) {
                tick.stop();
                hold->let_go();
            }
        });
        tick.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form2.open || form2.cmdWrite.enabled; }, 120000));
        EXPECT_GE(ticks, 10) << "the window stood still while the register waited";
        EXPECT_GT(painted.count, 0) << "the dialog did not repaint while the register waited";
        EXPECT_EQ(text(dialog, "lblTally"), "Written: 2   Failed: 0");
        EXPECT_TRUE(dialog->isVisible()) << ::testing::PrintToString(op.boxes);
    });
    EXPECT_EQ(recorded_capcodes(), (std::set<std::uint32_t>{1234567, 1234568}));
}

// A server that ends the window's connection between two pagers (restarted, or the
// connection cut): the next pager opens the register again and is recorded.
TEST_P(RegisterWaitTest, ADroppedConnectionIsOpenedAgainForTheNextPager) {
    if (GetParam() != Engine::Postgres) GTEST_SKIP() << "a file has no connection to drop";
    start();
    batch([&](QDialog* dialog) {
        write(dialog);
        ASSERT_FALSE(backends(*admin, application).empty());
        const reg::Result cut = admin->run(
            "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = ?",
            {application});
        ASSERT_TRUE(cut.ok()) << cut.message;
        write(dialog);
        EXPECT_EQ(text(dialog, "lblTally"), "Written: 2   Failed: 0");
        EXPECT_TRUE(dialog->isVisible()) << ::testing::PrintToString(op.boxes);
    });
    EXPECT_EQ(recorded_capcodes(), (std::set<std::uint32_t>{1234567, 1234568}));
}

INSTANTIATE_TEST_SUITE_P(BothEngines, RegisterWaitTest,
                         ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         [](const ::testing::TestParamInfo<Engine>& i) {
                             return i.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
                         });

}  // namespace
}  // namespace qrv47::ui
