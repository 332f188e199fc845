// The window and pagers the register knows, over the simulated USB board: the question box
// before writing over a pager that comes back, and Pager > Replace pager….
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>

#include "../register/station_process.h"
#include "image/capcode.h"
#include "qt_app.h"
#include "register/register.h"
#include "ui/application.h"
#include "ui/dialogs/replace_pager_dialog.h"

namespace qrv47::ui {
namespace {

// Boxes kept; questions answered by `answer` (Yes unless told).
class ScriptedOperator : public QtOperator {
public:
    std::vector<std::string> boxes, questions;
    std::function<bool(const std::string&)> answer = [](const std::string&) { return true; };

protected:
    void show_message(const std::string& text, Icon, const std::string&) override {
        boxes.push_back(text);
    }
    bool show_question(const std::string& text, Icon) override {
        questions.push_back(text);
        return answer(text);
    }
};

constexpr std::uint32_t kOther = 1300000;

class ReplacePagerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qt_app();
        char tmpl[] = "/tmp/qrv47-replace-window-XXXXXX";
        folder = mkdtemp(tmpl);
        location = folder + "/register.sqlite";
        setenv("QRV47_REGISTER", location.c_str(), 1);
        ASSERT_TRUE(board.opened.is_ok()) << board.opened.message();
        options.link.link = LinkType::Usb;
        options.link.link_given = true;
        options.link.port = board.sim->device_path();
        app = std::make_unique<Application>(op, options, folder);
        app->start_up();
        app->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window()));
        Status error;
        reg = reg::Register::open(location, error);
        ASSERT_TRUE(reg) << error.message();
    }
    void TearDown() override {
        app.reset();
        unsetenv("QRV47_REGISTER");
        std::filesystem::remove_all(folder);
    }

    std::uint32_t pager_capcode() { return read_capcode_value(board.memory.image(), 0); }
    void set_table_capcode(std::uint32_t capcode) {
        store_capcode(app->editor().image, 0, capcode);
        app->editor().read_capcode();
        app->window().render();
    }
    std::vector<reg::PagerRecord> records() {
        std::vector<reg::PagerRecord> all;
        EXPECT_TRUE(reg->find({}, all).is_ok());
        return all;
    }
    // The first pager: the table's capcode 1, verified and recorded.
    reg::PagerRecord first_pager() {
        app->window().pager_write();
        const std::vector<reg::PagerRecord> all = records();
        EXPECT_EQ(all.size(), 1u) << ::testing::PrintToString(op.boxes);
        return all.empty() ? reg::PagerRecord{} : all[0];
    }

    qrv47::testing::Board board;
    ScriptedOperator op;
    AppOptions options;
    std::string folder, location;
    std::unique_ptr<Application> app;
    std::unique_ptr<reg::Register> reg;
};

// The pager on the board comes back with a capcode of a verified pager: the question box
// names it before anything is written; No writes and records nothing, Yes writes.
TEST_F(ReplacePagerWindow, AReturnedPagerIsAskedAboutInABox) {
    const reg::PagerRecord earlier = first_pager();
    const std::uint32_t held = earlier.capcodes[0].value;
    ASSERT_EQ(pager_capcode(), held);
    set_table_capcode(kOther);
    const std::string question = "This pager holds capcode " + format_capcode(held) +
                                 ", programmed on " + earlier.time.substr(0, 10) + " at station " +
                                 earlier.station + " (register record " +
                                 std::to_string(earlier.id) + ").\r\nWrite over it?";
    op.answer = [](const std::string&) { return false; };
    op.questions.clear();
    app->window().pager_write();
    EXPECT_EQ(op.questions, std::vector<std::string>{question});
    EXPECT_EQ(pager_capcode(), held);
    EXPECT_EQ(records().size(), 1u);
    std::optional<reg::Reservation> row;
    ASSERT_TRUE(reg->row_of(kOther, row).is_ok());
    EXPECT_FALSE(row) << "a pager never written holds no capcode";

    op.answer = [](const std::string&) { return true; };
    op.questions.clear();
    app->window().pager_write();
    EXPECT_EQ(op.questions, std::vector<std::string>{question});
    EXPECT_EQ(pager_capcode(), kOther);
    EXPECT_EQ(records().size(), 2u);
}

// Pager > Replace pager…: an accessible dialog (named fields with labels, in Tab order) asks
// for the capcode and the reason, then the pager is written with the lost pager's capcodes,
// the old record marked replaced; the table keeps its own capcode.
TEST_F(ReplacePagerWindow, ReplacePagerAsksThenWritesTheLostPagersCapcodes) {
    const reg::PagerRecord lost = first_pager();
    set_table_capcode(kOther);
    bool driven = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != "replacePager") return;
        poll.stop();
        driven = true;
        auto* capcode = dialog->findChild<QLineEdit*>("txtReplaceCapcode");
        auto* reason = dialog->findChild<QLineEdit*>("txtReplaceReason");
        auto* write = dialog->findChild<QPushButton*>("cmdReplaceWrite");
        ASSERT_TRUE(capcode && reason && write);
        EXPECT_FALSE(capcode->accessibleName().isEmpty());
        EXPECT_FALSE(reason->accessibleName().isEmpty());
        for (QLineEdit* box : {capcode, reason}) {
            bool labelled = false;
            for (QLabel* label : dialog->findChildren<QLabel*>())
                labelled = labelled || label->buddy() == box;
            EXPECT_TRUE(labelled) << box->objectName().toStdString();
        }
        // Tab goes from the capcode to the reason, then to Write.
        capcode->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(capcode, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), reason);
        QTest::keyClick(reason, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), write);
        // Without a reason the dialog stays, with the reason's field in focus.
        testing::replace_typed(capcode, QString::number(lost.capcodes[0].value));
        write->click();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_TRUE(reason->hasFocus());
        testing::replace_typed(reason, QStringLiteral("broken screen"));
        write->click();
    });
    poll.start();
    auto* action = app->window().findChild<QAction*>("mnuReplacePager");
    ASSERT_NE(action, nullptr);
    action->trigger();
    ASSERT_TRUE(driven);
    EXPECT_EQ(pager_capcode(), lost.capcodes[0].value);
    const std::vector<reg::PagerRecord> all = records();
    ASSERT_EQ(all.size(), 2u) << ::testing::PrintToString(op.boxes);
    EXPECT_EQ(all[0].replaced_by, all[1].id);
    EXPECT_EQ(all[0].replace_reason, "broken screen");
    EXPECT_EQ(all[1].replaces, lost.id);
    EXPECT_EQ(read_capcode_value(app->editor().image, 0), kOther);
    EXPECT_TRUE(op.questions.empty()) << ::testing::PrintToString(op.questions);
}

}  // namespace
}  // namespace qrv47::ui
