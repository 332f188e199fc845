// The window killed while its "Verify Success!" box is up - a logout, a shutdown, a crash
// with the box waiting for the operator - must have kept the pager it verified: recorded in
// the register, its advance in the table, its line in the log.  The window's batch runs in a
// child process on a real USB link to a simulated board in this one; the child's operator
// kills it (SIGKILL) the moment the box is shown.  Then a qrv47ctl station programs the next
// pager from the same table and register, and no capcode may be in two pagers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "../register/fault_rig.h"
#include "../register/register_engines.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "qt_app.h"
#include "tablefile/table_file.h"
#include "ui/application.h"

namespace qrv47::ui {
namespace {

using namespace qrv47::testing;

constexpr std::uint32_t kFirst = 1400000;

// Dies with the first "Verify Success!" box, as a window killed with the box up does.
// Every other box goes into `said`, for the test's message when the window did not get there.
class DyingOperator : public QtOperator {
public:
    explicit DyingOperator(std::string said) : said_(std::move(said)) {}

protected:
    void show_message(const std::string& text, Icon, const std::string&) override {
        if (text.find("Verify Success!") != std::string::npos) ::raise(SIGKILL);
        std::ofstream(said_, std::ios::app) << text << "\n";
    }
    bool show_question(const std::string& text, Icon) override {
        std::ofstream(said_, std::ios::app) << text << " (Yes)\n";
        return true;
    }

private:
    std::string said_;
};

// The child: the window's batch, one pager by the space bar on its Write.  Exits 3 when the
// box never came, 4 when the batch dialog closed without it.
[[noreturn]] void window_batch(const std::string& folder, const std::string& table,
                               const std::string& port) {
    testing::qt_app();
    DyingOperator op(folder + "/said.txt");
    AppOptions options;
    options.link.link = LinkType::Usb;
    options.link.link_given = true;
    options.link.port = port;
    options.link.log = folder + "/run.csv";
    options.file = table;
    Application app(op, options, folder);
    app.start_up();
    app.window().show();
    QTest::qWaitForWindowExposed(&app.window());
    MainWindow& win = app.window();
    win.findChild<QCheckBox*>("optAuto1")->click();
    auto* write_mode = win.findChild<QRadioButton*>("WriteOpt");
    write_mode->click();
    write_mode->setFocus(Qt::TabFocusReason);
    // Space on the dialog's Write until the pager is written: the dialog may still be taking
    // its capcodes from the register (off the window's thread), and takes no Write meanwhile.
    // The box of the pager's success ends this process; after 20 s it is given up.
    QTimer poll;
    poll.setInterval(200);
    int ticks = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (++ticks > 100) ::_exit(3);
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "Form2") return;
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QTest::keyClick(target, Qt::Key_Space);
    });
    poll.start();
    QTest::keyClick(write_mode, Qt::Key_Space);
    ::_exit(4);
}

TEST(WindowKilled, WithItsSuccessBoxUpKeepsThePager) {
    // The invariant is read once the leases have run out, on a clock libfaketime moves.
    if (faketime_env("+0").empty()) {
        if (in_ci()) FAIL() << "libfaketime is missing (Debian package faketime)";
        GTEST_SKIP() << "libfaketime is not installed (Debian package faketime)";
    }
    char tmpl[] = "/tmp/qrv47-window-kill-XXXXXX";
    const std::string folder = ::mkdtemp(tmpl);
    const std::string table = folder + "/site.tbl", location = folder + "/register.sqlite";
    PagerImage image = assemble_default_image(default_tables());
    store_capcode(image, 0, kFirst);
    ASSERT_TRUE(write_table_file(table, image).is_ok());
    ::setenv("QRV47_REGISTER", location.c_str(), 1);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);

    Pager windows_pager;
    ASSERT_TRUE(windows_pager.board.opened.is_ok());
    // Forked with no other thread running (the board's is stopped meanwhile): a child forked
    // beside a thread may inherit a lock that thread held, and hang on it.
    windows_pager.board.thread.reset();
    const std::string port = windows_pager.port();
    const pid_t child = ::fork();
    if (child == 0) window_batch(folder, table, port);
    windows_pager.board.thread = std::make_unique<sim::UsbBoardThread>(*windows_pager.board.sim);
    const int status = wait_exit_within(child, 60);
    if (status < 0) {
        ::kill(child, SIGKILL);
        wait_exit(child);
    }
    ASSERT_EQ(status, 128 + SIGKILL) << "the window never showed \"Verify Success!\"; it said:\n"
                                     << slurp(folder + "/said.txt");
    ASSERT_EQ(windows_pager.capcode1(), kFirst) << "the window's pager was not written";

    // What the window kept before the box: the table's advance and the log's line.
    EXPECT_EQ(read_capcode_value(read_table_file(table).image, 0), kFirst + 1)
        << "the table lost the advance";
    EXPECT_NE(slurp(folder + "/run.csv").find(format_capcode(kFirst)), std::string::npos)
        << "the log lost the pager";

    // The next pager, from the same table and register by qrv47ctl.
    Pager next;
    const std::string output = folder + "/station.txt";
    const pid_t station =
        spawn_env({QRV47CTL, "batch", table, "--increase", "1", "--count", "1", "--link", "usb",
                   "--port", next.port(), "--register", location},
                  output, {});
    EXPECT_EQ(wait_exit_within(station, 120), 0) << slurp(output);
    expect_invariant({windows_pager.state(), next.state()}, location, folder + "/view", kFirst,
                     leases_ended(location));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qrv47::ui
