// Pager > Job… and Pager > Register… as a technician uses them: a job made from the dialog,
// its pagers programmed one key each with the counts and the next capcode following, labels
// typed or scanned before each pager; the register searched by capcode, job and label, a bad
// date refused, a record opened.  On the simulated pager, with a SQLite register of the
// test's own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "cups_server.h"
#include "image/capcode.h"
#include "image/prompt_record.h"
#include "pdf_check.h"
#include "programming/operations.h"
#include "qt_app.h"
#include "register/register.h"
#include "tablefile/table_file.h"
#include "ui/application.h"

namespace qrv47::ui {
namespace {

class CountingOperator : public QtOperator {
public:
    std::vector<std::string> boxes;
    bool answer = true;  // to every question
    // What the file dialogs return (nullopt: cancelled).
    std::optional<std::string> open_file, save_file;
    std::optional<std::string> choose_open_file(const FileDialogRequest&) override {
        return open_file;
    }
    FileDialogRequest last_save;  // what the last save dialog was asked for
    std::optional<std::string> choose_save_file(const FileDialogRequest& request) override {
        last_save = request;
        return save_file;
    }
    // What the print dialog returns (nullopt: cancelled).
    std::optional<station::PrintChoice> printer;
    std::optional<station::PrintChoice> choose_printer() override { return printer; }

protected:
    void show_message(const std::string& text, Icon, const std::string&) override {
        boxes.push_back(text);
    }
    bool show_question(const std::string& text, Icon) override {
        boxes.push_back(text);
        return answer;
    }
};

class JobDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing::qt_app();
        char tmpl[] = "/tmp/qrv47-job-dialog-XXXXXX";
        folder = mkdtemp(tmpl);
        location = folder + "/register.sqlite";
        setenv("QRV47_REGISTER", location.c_str(), 1);
        options.link.simulate = true;
        options.simulated_as_real = true;  // the simulated pagers are kept as a real run keeps them
        start();
    }
    void start() {
        app.reset();
        app = std::make_unique<Application>(op, options, folder);
        app->start_up();
        app->window().show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window()));
        // One key per good pager, no box.
        app->editor().confirm_each_good_pager = false;
        // The job's table: capcode 1 at 1500000.
        PagerImage image = app->editor().image;
        store_capcode(image, 0, 1500000);
        table = folder + "/ward.tbl";
        ASSERT_TRUE(write_table_file(table, image));
    }
    void TearDown() override {
        app.reset();
        std::filesystem::remove_all(folder);
    }

    // Runs `open` (which shows a modal dialog named `name`) and `drive` once that dialog is
    // active; closes it with Escape if `drive` left it open.
    void with_dialog(const char* name, const std::function<void()>& open,
                     const std::function<void(QDialog*)>& drive) {
        bool driven = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || dialog->objectName() != name || QApplication::activeWindow() != dialog)
                return;
            poll.stop();
            driven = true;
            drive(dialog);
            if (dialog->isVisible()) QTest::keyClick(dialog, Qt::Key_Escape);
        });
        poll.start();
        open();
        EXPECT_TRUE(driven) << name;
    }
    template <typename T = QWidget>
    static T* widget(QWidget* root, const char* name) {
        T* w = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static std::string text(QWidget* root, const char* label) {
        return widget<QLabel>(root, label)->text().toStdString();
    }
    static void key(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    static std::string focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName().toStdString() : std::string();
    }
    void type(QWidget* root, const char* box, const std::string& value) {
        testing::replace_typed(widget<QLineEdit>(root, box), QString::fromStdString(value));
    }
    void make_job(QDialog* d, const std::string& name, int block, bool labels) {
        type(d, "txtJobName", name);
        type(d, "txtCustomer", "St. Mary's");
        type(d, "txtTable", table);
        type(d, "txtBlock", std::to_string(block));
        if (labels) widget<QCheckBox>(d, "chkLabels")->click();
        widget<QPushButton>(d, "cmdCreate")->click();
    }
    std::vector<reg::PagerRecord> records_of(const std::string& job_name) {
        Status error;
        auto r = reg::Register::open(location, error);
        EXPECT_TRUE(r) << error.message();
        std::optional<reg::Job> job;
        EXPECT_TRUE(r->job_find(job_name, job));
        EXPECT_TRUE(job) << job_name;
        std::vector<reg::PagerRecord> out;
        reg::Filter f;
        f.job = job ? job->id : -1;
        EXPECT_TRUE(r->find(f, out));
        return out;
    }
    static std::uint32_t capcode_in(const std::string& file) {
        return read_capcode_value(read_table_file(file).image, 0);
    }
    // A pager another station programmed, so the job's block passes over its capcode.
    void programmed_elsewhere(std::uint32_t capcode) {
        Status error;
        auto r = reg::Register::open(location, error);
        ASSERT_TRUE(r) << error.message();
        reg::PagerRecord p;
        p.time = "2026-05-01T14:03:07Z";
        p.station = "bench2";
        p.program = "qrv47ctl";
        p.capcodes[0] = {capcode, true, true};
        p.outcome = reg::kVerified;
        p.detail = "ok";
        ASSERT_TRUE(r->record(p, {"bench2", 1}));
    }

    CountingOperator op;
    AppOptions options;
    std::string folder, location, table;
    std::unique_ptr<Application> app;
};

// Made from the dialog, then three pagers with the space bar on Write: counts and the next
// capcode follow each one, the capcode passed over is said and counted in the status line
// (never a box), and the register lists the pagers under the job.
TEST_F(JobDialogTest, AJobMadeInTheDialogProgramsPagerAfterPagerWithOneKey) {
    programmed_elsewhere(1500000);
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-7", 10, false);
            const std::string status = text(d, "lblJobStatus");
            EXPECT_NE(status.find("Passed over capcodes 1500000 to 1500000 (1 taken)."),
                      std::string::npos)
                << status;
            EXPECT_NE(status.find("Capcodes passed over: 1."), std::string::npos) << status;
            auto* list = widget<QTreeWidget>(d, "lstJobs");
            ASSERT_EQ(list->topLevelItemCount(), 1);
            const auto row = [&] {
                QStringList cells;
                for (int c = 0; c < list->columnCount(); ++c)
                    cells << list->topLevelItem(0)->text(c);
                return cells.join('|').toStdString();
            };
            EXPECT_EQ(row(), "ward-7|St. Mary's|1500001-1500010|0|0|10");
            EXPECT_EQ(focused(), "lstJobs");
            key(Qt::Key_Return);  // opens the job
            EXPECT_EQ(focused(), "cmdWrite");
            EXPECT_EQ(text(d, "lblNext").rfind("Next pager: capcode 1 1500001", 0), 0u)
                << text(d, "lblNext");
            EXPECT_EQ(text(d, "lblCounts"), "Done: 0   Failed: 0   Left: 10");
            for (int pager = 1; pager <= 3; ++pager) {
                key(pager == 2 ? Qt::Key_Return : Qt::Key_Space);  // either key writes
                EXPECT_EQ(focused(), "cmdWrite") << "Write keeps the keyboard";
                EXPECT_EQ(text(d, "lblCounts"),
                          "Done: " + std::to_string(pager) +
                              "   Failed: 0   Left: " + std::to_string(10 - pager));
                EXPECT_EQ(text(d, "lblNext")
                              .rfind("Next pager: capcode 1 " + format_capcode(1500001 + pager), 0),
                          0u)
                    << text(d, "lblNext");
            }
            EXPECT_EQ(row(), "ward-7|St. Mary's|1500001-1500010|3|0|7");
        });
    EXPECT_TRUE(op.boxes.empty()) << op.boxes.front();
    const auto pagers = records_of("ward-7");
    ASSERT_EQ(pagers.size(), 3u);
    for (std::size_t i = 0; i < pagers.size(); ++i) {
        EXPECT_EQ(pagers[i].outcome, reg::kVerified);
        EXPECT_EQ(pagers[i].capcodes[0].value, 1500001u + i);
        EXPECT_EQ(pagers[i].table, table) << "the job's table names the records";
    }
    // The window shows the job's configuration, saved into no table file.
    EXPECT_TRUE(app->editor().state.current_file.empty());
}

// The batch's "confirm each good pager" is the Job dialog's too: ticked, a good pager gets its
// box; cleared there, the next goes with its one key, and the choice is the station's.
TEST_F(JobDialogTest, EachGoodPagerIsConfirmedOnlyWhenTheStationAsksForIt) {
    app->editor().confirm_each_good_pager = true;
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-c", 4, false);
            widget<QPushButton>(d, "cmdOpenJob")->click();
            auto* confirm = widget<QCheckBox>(d, "chkJobConfirm");
            EXPECT_TRUE(confirm->isChecked());
            widget<QPushButton>(d, "cmdWrite")->click();
            EXPECT_EQ(op.boxes, std::vector<std::string>{kVerifySuccess});
            confirm->click();
            EXPECT_FALSE(app->editor().confirm_each_good_pager);
            widget<QPushButton>(d, "cmdWrite")->click();
            EXPECT_EQ(op.boxes.size(), 1u) << op.boxes.back();
            EXPECT_EQ(text(d, "lblCounts"), "Done: 2   Failed: 0   Left: 2");
        });
}

// A job that asks for labels writes nothing until the label is there (Write Mode too); a scanner's
// Enter takes the keyboard to Write, and the label goes on the pager's record.
TEST_F(JobDialogTest, ALabelIsAskedBeforeEachPagerOfAJobThatWantsThem) {
    // With a production log: each pager's line names its job and label.
    options.link.log = folder + "/production.csv";
    start();
    // In Write Mode, whose locked check boxes do not stop the job's increase.
    widget<QRadioButton>(&app->window(), "WriteOpt")->click();
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-8", 5, true);
            widget<QPushButton>(d, "cmdOpenJob")->click();
            EXPECT_EQ(focused(), "txtLabel");
            widget<QPushButton>(d, "cmdWrite")->click();
            EXPECT_EQ(text(d, "lblJobStatus"), "Type or scan the pager's label first.");
            EXPECT_EQ(text(d, "lblCounts"), "Done: 0   Failed: 0   Left: 5");
            for (const char* label : {"SN-0001", "SN-0002"}) {
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(label));
                key(Qt::Key_Return);  // as a scanner ends its line
                EXPECT_EQ(focused(), "cmdWrite");
                key(Qt::Key_Space);
                EXPECT_EQ(focused(), "txtLabel") << "the next pager's label";
                EXPECT_EQ(text(d, "lblJobStatus"),
                          "The pager verified (label " + std::string(label) + ").");
                EXPECT_TRUE(widget<QLineEdit>(d, "txtLabel")->text().isEmpty());
            }
            EXPECT_EQ(text(d, "lblCounts"), "Done: 2   Failed: 0   Left: 3");
        });
    const auto pagers = records_of("ward-8");
    ASSERT_EQ(pagers.size(), 2u);
    EXPECT_EQ(pagers[0].label, "SN-0001");
    EXPECT_EQ(pagers[1].label, "SN-0002");
    std::ifstream in(folder + "/production.csv");
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find(",\"ward-8\",\"SN-0001\"\n"), std::string::npos) << log;
    EXPECT_NE(log.find(",\"ward-8\",\"SN-0002\"\n"), std::string::npos) << log;
}

// A scanner that sends a control character (GS, as GS1 barcodes separate their fields) gives
// a label the register could not keep: said in the status line, nothing taken or written, and
// the label stays to be scanned again.
TEST_F(JobDialogTest, ALabelWithAControlCharacterIsSaidAndNothingIsWritten) {
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-8", 5, true);
            widget<QPushButton>(d, "cmdOpenJob")->click();
            widget<QLineEdit>(d, "txtLabel")
                ->setText(QStringLiteral("SN\x1D"
                                         "0042"));
            widget<QPushButton>(d, "cmdWrite")->click();
            EXPECT_EQ(text(d, "lblJobStatus"),
                      "U+001D is a control character (character 3) in the label "
                      "\"SN\\x1D0042\".");
            EXPECT_EQ(text(d, "lblCounts"), "Done: 0   Failed: 0   Left: 5");
        });
    EXPECT_TRUE(records_of("ward-8").empty());
}

// Refusals stay in the status line and make nothing.
TEST_F(JobDialogTest, AJobTheFormCannotMakeIsSaidAndNothingIsMade) {
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            const struct {
                std::string name, table, block, said;
            } cases[] = {
                {"", table, "5", "The job needs a name."},
                {"a", "", "5", "Choose the job's table file."},
                {"a", table, "0", "The block needs a number of capcodes, 1 to 2097151."},
                {"a", table, "ten", "The block needs a number of capcodes, 1 to 2097151."},
                {"a", folder + "/none.tbl", "5", folder + "/none.tbl cannot be used as the job's"},
            };
            for (const auto& c : cases) {
                type(d, "txtJobName", c.name);
                type(d, "txtTable", c.table);
                type(d, "txtBlock", c.block);
                widget<QPushButton>(d, "cmdCreate")->click();
                EXPECT_EQ(text(d, "lblJobStatus").rfind(c.said, 0), 0u) << text(d, "lblJobStatus");
                EXPECT_EQ(widget<QTreeWidget>(d, "lstJobs")->topLevelItemCount(), 0);
            }
            EXPECT_FALSE(widget<QPushButton>(d, "cmdWrite")->isEnabled());
        });
    EXPECT_TRUE(op.boxes.empty()) << op.boxes.front();
}

// A list job made in the dialog: each Write programs the list's next row (its capcode 1 and
// its own logo, not the table's) through the window's batch, the counts are rows, and once
// every row is done Write writes nothing more and says so.
TEST_F(JobDialogTest, AListJobProgramsItsRowsInOrderThenSaysItIsDone) {
    const std::string list = folder + "/names.csv";
    std::ofstream(list) << "capcode1,prompt.0\n1600000,ANNA\n1600005,BERT\n1600002,CLARA\n";
    const sim::PagerMemory* pager = app->session().simulated_memory();
    ASSERT_NE(pager, nullptr);
    const auto received = [&] {
        const PagerImage& image = pager->image();
        std::string logo = prompt_display_text(image, prompts()[0].address);
        logo.erase(logo.find_last_not_of(' ') + 1);
        return format_capcode(read_capcode_value(image, 0)) + " " + logo;
    };
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            type(d, "txtJobName", "names");
            type(d, "txtTable", table);
            type(d, "txtBlock", "5");
            op.open_file = list;
            widget<QPushButton>(d, "cmdList")->click();
            EXPECT_EQ(widget<QLineEdit>(d, "txtList")->text().toStdString(), list);
            EXPECT_EQ(widget<QLineEdit>(d, "txtBlock")->text(), "") << "a list or a block";
            widget<QPushButton>(d, "cmdCreate")->click();
            ASSERT_EQ(widget<QTreeWidget>(d, "lstJobs")->topLevelItemCount(), 1)
                << text(d, "lblJobStatus");
            EXPECT_EQ(widget<QTreeWidget>(d, "lstJobs")->topLevelItem(0)->text(2),
                      "list of 3 rows");
            widget<QPushButton>(d, "cmdOpenJob")->click();
            EXPECT_EQ(text(d, "lblNext"), "Next pager: row 1, capcode 1 1600000, logo \"ANNA\"");
            EXPECT_EQ(text(d, "lblCounts"), "Done: 0   Failed: 0   Left: 3");
            const struct {
                std::string received, next, counts;
            } rows[] = {
                {"1600000 ANNA", "Next pager: row 2, capcode 1 1600005, logo \"BERT\"",
                 "Done: 1   Failed: 0   Left: 2"},
                {"1600005 BERT", "Next pager: row 3, capcode 1 1600002, logo \"CLARA\"",
                 "Done: 2   Failed: 0   Left: 1"},
                {"1600002 CLARA", "No row of the list is left.", "Done: 3   Failed: 0   Left: 0"},
            };
            for (const auto& row : rows) {
                key(Qt::Key_Space);
                EXPECT_EQ(received(), row.received);
                EXPECT_EQ(text(d, "lblNext"), row.next);
                EXPECT_EQ(text(d, "lblCounts"), row.counts);
            }
            EXPECT_EQ(text(d, "lblJobStatus"),
                      "The pager verified. All 3 rows of job names are done.");
            // The fourth Write: nothing is written, and the key that would have written it
            // closes nothing either.
            EXPECT_FALSE(widget<QPushButton>(d, "cmdWrite")->isEnabled());
            EXPECT_EQ(focused(), "lstJobs");
            const auto before = pager->image();
            key(Qt::Key_Space);
            widget<QPushButton>(d, "cmdWrite")->click();
            EXPECT_EQ(pager->image(), before);
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(text(d, "lblJobStatus"),
                      "The pager verified. All 3 rows of job names are done.");
        });
    EXPECT_TRUE(op.boxes.empty()) << op.boxes.front();
    const auto pagers = records_of("names");
    ASSERT_EQ(pagers.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(pagers[i].job_row, i + 1);
}

// A list the register or the edits refuse makes no job; the status line names the line and
// column at fault.
TEST_F(JobDialogTest, AListThatCannotBeAJobIsSaidWithItsLineAndColumn) {
    programmed_elsewhere(1600001);
    const struct {
        std::string csv, block, said;
    } cases[] = {
        {"capcode1\n1600000\n2097152\n", "",
         "names.csv line 3 (row 2), column 1 (capcode1): \"2097152\": Please insert a number "
         "between"},
        {"capcode1\n1600000\n1600001\n", "", "names.csv line 3 (row 2)"},
        {"capcode1\n1600000\n", "4", "Give the job a block size or a list, not both."},
    };
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            for (const auto& c : cases) {
                const std::string list = folder + "/names.csv";
                std::ofstream(list) << c.csv;
                type(d, "txtJobName", "names");
                type(d, "txtTable", table);
                type(d, "txtList", list);
                // Typed after the list: the field is disabled, so set as a paste would.
                widget<QLineEdit>(d, "txtBlock")->setText(QString::fromStdString(c.block));
                widget<QPushButton>(d, "cmdCreate")->click();
                EXPECT_NE(text(d, "lblJobStatus").find(c.said), std::string::npos)
                    << text(d, "lblJobStatus");
                EXPECT_EQ(widget<QTreeWidget>(d, "lstJobs")->topLevelItemCount(), 0);
            }
        });
    EXPECT_TRUE(op.boxes.empty()) << op.boxes.front();
}

// A customer's list as sent (semicolons, cp1252, a bed column for the label) is previewed with
// its mapping before the job is made; the preview makes nothing, and the job made after it
// gives each record its row's label.
TEST_F(JobDialogTest, AListIsPreviewedWithItsMappingBeforeTheJobIsMade) {
    const std::string list = folder + "/ward.csv";
    std::ofstream(list, std::ios::binary) << "RIC;Bed;Extension\r\n=\"1600000\";B1 S\xFC"
                                             "d;12\r\n1600005.0;B2;13\r\n";
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            type(d, "txtJobName", "ward-3");
            type(d, "txtTable", table);
            type(d, "txtList", list);
            type(d, "txtMap", "Bed=label");
            widget<QPushButton>(d, "cmdPreview")->click();
            const std::string shown =
                widget<QPlainTextEdit>(d, "txtPreview")->toPlainText().toStdString();
            for (const std::string& line :
                 {"read as " + list + ": separator ';', encoding cp1252",
                  std::string("columns used: RIC -> capcode1, Bed -> label"),
                  std::string("columns ignored: Extension"),
                  std::string("line 2 (row 1): capcode1=1600000, label=B1 S\xC3\xBC"
                              "d"),
                  std::string("line 3 (row 2): capcode1=1600005, label=B2")})
                EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
            EXPECT_EQ(widget<QTreeWidget>(d, "lstJobs")->topLevelItemCount(), 0);
            widget<QPushButton>(d, "cmdCreate")->click();
            EXPECT_EQ(widget<QTreeWidget>(d, "lstJobs")->topLevelItemCount(), 1)
                << text(d, "lblJobStatus");
            widget<QPushButton>(d, "cmdOpenJob")->click();
            key(Qt::Key_Space);
        });
    const std::vector<reg::PagerRecord> records = records_of("ward-3");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].label,
              "B1 S\xC3\xBC"
              "d");
    EXPECT_TRUE(op.boxes.empty()) << op.boxes.front();
}

// The selected job's delivery sheet and labels, saved where the operator chose, hold the
// job's capcodes; a file that exists is replaced only when the operator agrees, and a table
// is never taken for a PDF.
TEST_F(JobDialogTest, TheDeliverySheetAndLabelsOfTheSelectedJobAreSavedAsPdf) {
    QRV47_NEED_PDF_TOOLS();
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-20", 5, false);
            widget<QPushButton>(d, "cmdOpenJob")->click();
            key(Qt::Key_Space);
            key(Qt::Key_Space);
            const struct {
                const char* button;
                std::string file, said, title, suggested;
            } prints[] = {
                {"cmdJobSheet", folder + "/sheet.pdf", "Delivery sheet of job ward-20 saved to ",
                 "Save the delivery sheet of job ward-20", "ward-20-sheet.pdf"},
                {"cmdJobLabels", folder + "/labels.pdf", "2 label(s) of job ward-20 saved to ",
                 "Save the labels of job ward-20", "ward-20-labels.pdf"},
            };
            for (const auto& p : prints) {
                op.save_file = p.file;
                widget<QPushButton>(d, p.button)->click();
                // The dialog says what it saves and offers a name for it.
                EXPECT_EQ(op.last_save.title, p.title);
                EXPECT_EQ(op.last_save.suggested_name, p.suggested);
                EXPECT_EQ(text(d, "lblJobStatus"), p.said + p.file);
                const std::string pdf = qrv47::testing::pdf_text(p.file);
                for (const char* capcode : {"1500000", "1500001"})
                    EXPECT_NE(pdf.find(capcode), std::string::npos) << p.button << ": " << pdf;
                EXPECT_EQ(pdf.find("1500002"), std::string::npos) << "not programmed yet";
            }
            EXPECT_TRUE(op.boxes.empty());
            // Declined: the earlier sheet stays as it was.
            std::ofstream(folder + "/keep.pdf") << "%PDF-1.5 mine";
            op.save_file = folder + "/keep.pdf";
            op.answer = false;
            widget<QPushButton>(d, "cmdJobSheet")->click();
            ASSERT_EQ(op.boxes.size(), 1u);
            EXPECT_EQ(op.boxes[0], editor::kQuestionOverwriteFile);
            std::ifstream kept(folder + "/keep.pdf");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "%PDF-1.5 mine");
            // A table file is refused before anything is asked.
            op.save_file = table;
            widget<QPushButton>(d, "cmdJobLabels")->click();
            EXPECT_EQ(op.boxes.size(), 1u);
            EXPECT_TRUE(widget<QLabel>(d, "lblJobStatus")->palette().color(QPalette::WindowText) ==
                        QColor(255, 0, 0))
                << text(d, "lblJobStatus");
            EXPECT_EQ(capcode_in(table), 1500000u) << "the table is untouched";
        });
}

// Print sheet... and Print labels... send the same PDF to the queue chosen in the print dialog,
// as qrv47ctl's --print does; a cancelled dialog prints nothing and says nothing.
TEST_F(JobDialogTest, TheSheetAndLabelsGoToTheChosenPrinter) {
    QRV47_NEED_PDF_TOOLS();
    QRV47_NEED_CUPS();
    const std::string socket = qrv47::testing::cups_test_folder() + "/cups.sock";
    ::setenv("CUPS_SERVER", socket.c_str(), 1);
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-21", 5, false);
            widget<QPushButton>(d, "cmdOpenJob")->click();
            key(Qt::Key_Space);
            key(Qt::Key_Space);
            const int before = qrv47::testing::cups_kept_jobs();
            op.printer.reset();
            widget<QPushButton>(d, "cmdPrintSheet")->click();
            EXPECT_EQ(qrv47::testing::cups_kept_jobs(), before);
            const struct {
                const char* button;
                const char* said;
                const char* text;
                station::PrintChoice choice;
                const char* options;  // what reached the queue beside the document
            } prints[] = {
                {"cmdPrintSheet", "Delivery sheet of job ward-21 sent to printer qrv47-test",
                 "Received 2 pager(s)", {"qrv47-test", 1, ""}, "copies=1"},
                {"cmdPrintLabels", "2 label(s) of job ward-21 sent to printer qrv47-test",
                 "1500001", {"qrv47-test", 3, "1-2"}, "copies=3"},
            };
            for (const auto& p : prints) {
                op.printer = p.choice;
                widget<QPushButton>(d, p.button)->click();
                const std::string said = text(d, "lblJobStatus");
                EXPECT_EQ(said.rfind(p.said, 0), 0u) << said;
                const std::size_t at = said.find("(print job ");
                ASSERT_NE(at, std::string::npos) << said;
                const std::string kept =
                    qrv47::testing::cups_kept_document(std::stoi(said.substr(at + 11)));
                ASSERT_FALSE(kept.empty()) << said;
                EXPECT_NE(qrv47::testing::pdf_text(kept).find(p.text), std::string::npos)
                    << p.button;
                const std::string options =
                    qrv47::testing::cups_kept_options(std::stoi(said.substr(at + 11)));
                EXPECT_EQ(options.rfind(p.options, 0), 0u) << options;
                EXPECT_EQ(options.find("page-ranges=1-2") != std::string::npos,
                          !p.choice.pages.empty())
                    << options;
            }
            EXPECT_TRUE(op.boxes.empty());
        });
    ::unsetenv("CUPS_SERVER");
}

// Under --simulate the register is only read: a job is not made there, and a job's simulated
// pagers are programmed but not recorded, which the status line says.
TEST_F(JobDialogTest, ASimulatedRunReadsTheRegisterOnly) {
    {
        Status error;
        auto r = reg::Register::open(location, error);
        ASSERT_TRUE(r) << error.message();
        reg::Job job;
        job.name = "ward-12";
        const PagerImage image = read_table_file(table).image;
        job.table_data.assign(image.begin(), image.end());
        job.block_first = 1500000;
        job.block_count = 3;
        std::uint32_t skipped = 0;
        ASSERT_TRUE(r->job_new(job, skipped));
    }
    options.simulated_as_real = false;
    start();
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-13", 3, false);
            EXPECT_EQ(text(d, "lblJobStatus").rfind("A simulated run only reads the register", 0),
                      0u)
                << text(d, "lblJobStatus");
            ASSERT_EQ(widget<QTreeWidget>(d, "lstJobs")->topLevelItemCount(), 1);
            widget(d, "lstJobs")->setFocus(Qt::TabFocusReason);
            key(Qt::Key_Return);
            key(Qt::Key_Space);
            EXPECT_EQ(text(d, "lblJobStatus")
                          .rfind("Simulated: the pager verified and was not recorded", 0),
                      0u)
                << text(d, "lblJobStatus");
            EXPECT_EQ(text(d, "lblCounts"), "Done: 0   Failed: 0   Left: 3");
        });
    EXPECT_TRUE(records_of("ward-12").empty());
}

// A pager declined at the checks is counted as failed; nothing was sent, so its capcode is
// the job's again and the next pager (its retry) takes it, with the label still typed.
TEST_F(JobDialogTest, ADeclinedPagerCountsAsFailedAndItsRetryKeepsCapcodeAndLabel) {
    const std::string memfile = folder + "/erased.bin";
    std::ofstream(memfile, std::ios::binary) << std::string(2048, '\xFF');
    options.link.memfile = memfile;
    start();
    op.answer = false;  // "The program data is empty ! ... overwrite it?"
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-11", 4, true);
            widget<QPushButton>(d, "cmdOpenJob")->click();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SN-9"));
            key(Qt::Key_Return);
            key(Qt::Key_Space);
            EXPECT_EQ(text(d, "lblCounts"), "Done: 0   Failed: 1   Left: 4");
            EXPECT_EQ(text(d, "lblJobStatus"),
                      "The pager failed; seat it again and press Write to retry.");
            EXPECT_EQ(widget<QLineEdit>(d, "txtLabel")->text(), "SN-9");
            EXPECT_EQ(text(d, "lblNext").rfind("Next pager: capcode 1 1500000", 0), 0u)
                << text(d, "lblNext");
            op.answer = true;
            widget<QPushButton>(d, "cmdWrite")->click();
            EXPECT_EQ(text(d, "lblCounts"), "Done: 1   Failed: 1   Left: 3");
        });
    const auto pagers = records_of("ward-11");
    ASSERT_EQ(pagers.size(), 2u);
    EXPECT_EQ(pagers[0].outcome, reg::kFailed);
    EXPECT_EQ(pagers[1].outcome, reg::kVerified);
    EXPECT_EQ(pagers[1].capcodes[0].value, 1500000u);
    EXPECT_EQ(pagers[1].label, "SN-9");
}

// A list's row whose pager was declined stays the next one: its retry programs that row, not
// the next.
TEST_F(JobDialogTest, ADeclinedRowOfAListIsTheNextPagerAgain) {
    const std::string memfile = folder + "/erased.bin";
    std::ofstream(memfile, std::ios::binary) << std::string(2048, '\xFF');
    options.link.memfile = memfile;
    start();
    const std::string list = folder + "/names.csv";
    std::ofstream(list) << "capcode1,prompt.0\n1600000,ANNA\n1600005,BERT\n";
    op.answer = false;  // "The program data is empty ! ... overwrite it?"
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            type(d, "txtJobName", "names");
            type(d, "txtTable", table);
            type(d, "txtList", list);
            widget<QPushButton>(d, "cmdCreate")->click();
            widget<QPushButton>(d, "cmdOpenJob")->click();
            key(Qt::Key_Space);
            EXPECT_EQ(text(d, "lblCounts"), "Done: 0   Failed: 1   Left: 2");
            EXPECT_EQ(text(d, "lblNext"), "Next pager: row 1, capcode 1 1600000, logo \"ANNA\"");
            op.answer = true;
            widget<QPushButton>(d, "cmdWrite")->click();
            EXPECT_EQ(text(d, "lblCounts"), "Done: 1   Failed: 1   Left: 1");
            EXPECT_EQ(text(d, "lblNext"), "Next pager: row 2, capcode 1 1600005, logo \"BERT\"");
        });
    const auto pagers = records_of("names");
    ASSERT_EQ(pagers.size(), 2u);
    EXPECT_EQ(pagers[1].outcome, reg::kVerified);
    EXPECT_EQ(pagers[1].job_row, 1);
}

// The register window: found by capcode, by job and by label; a date not of the calendar is
// refused with the field kept for mending; Enter on a row opens its record.
TEST_F(JobDialogTest, TheRegisterWindowFindsRecordsAndOpensThem) {
    programmed_elsewhere(1400000);
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-9", 5, true);
            widget<QPushButton>(d, "cmdOpenJob")->click();
            for (const char* label : {"SN-1", "SN-2"}) {
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(label));
                key(Qt::Key_Return);
                key(Qt::Key_Space);
            }
        });
    with_dialog(
        "registerWindow", [&] { app->show_register(); },
        [&](QDialog* w) {
            auto* table = widget<QTableWidget>(w, "tblRecords");
            const struct {
                const char* box;
                std::string value;
                int rows;
                std::string first_capcode;
            } searches[] = {
                {"txtCapcode", "1500001", 1, "1500001"},
                {"txtJob", "ward-9", 2, "1500000"},
                {"txtLabel", "SN-2", 1, "1500001"},
                {"txtStation", "bench2", 1, "1400000"},
            };
            for (const auto& s : searches) {
                for (const char* box :
                     {"txtCapcode", "txtJob", "txtLabel", "txtStation", "txtSince", "txtUntil"})
                    widget<QLineEdit>(w, box)->clear();
                type(w, s.box, s.value);
                key(Qt::Key_Return);  // Enter in a field searches
                ASSERT_EQ(table->rowCount(), s.rows) << s.box << " " << s.value;
                EXPECT_EQ(table->item(0, 0)->text().toStdString(), s.first_capcode) << s.box;
            }
            EXPECT_EQ(table->item(0, 2)->text().toStdString(), "") << "bench2's pager: no job";
            EXPECT_EQ(text(w, "lblSearchStatus"), "1 pager.");

            // 2026-02-30 is not a day: said, the table emptied, the field holds the keyboard.
            widget<QLineEdit>(w, "txtStation")->clear();
            type(w, "txtSince", "2026-02-30");
            key(Qt::Key_Return);
            EXPECT_EQ(text(w, "lblSearchStatus"),
                      "From \"2026-02-30\" is not a date (YYYY-MM-DD, UTC).");
            EXPECT_EQ(table->rowCount(), 0);
            EXPECT_EQ(focused(), "txtSince");

            widget<QLineEdit>(w, "txtSince")->clear();
            type(w, "txtLabel", "SN-1");
            key(Qt::Key_Return);
            ASSERT_EQ(table->rowCount(), 1);
            EXPECT_EQ(table->item(0, 2)->text().toStdString(), "ward-9");
            EXPECT_EQ(table->item(0, 4)->text().toStdString(), "SN-1");
            EXPECT_EQ(table->item(0, 7)->text().toStdString(), "verified");
            table->setFocus(Qt::TabFocusReason);
            std::string outcome;
            with_dialog(
                "recordView", [&] { key(Qt::Key_Return); },
                [&](QDialog* view) {
                    outcome = widget<QLineEdit>(view, "field_Outcome")->text().toStdString();
                });
            EXPECT_EQ(outcome, "verified (ok)");
            EXPECT_EQ(text(w, "lblSearchStatus"), "1 pager.") << "Enter on a row does not search";
        });
}

// A scanner types into the Scan field, which has the keyboard when the window opens: a label's
// capcode or a unit's label opens that pager's record at once, and the field is ready for the
// next scan; a code nobody has is said.
TEST_F(JobDialogTest, AScanOpensThePagersRecord) {
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-11", 5, true);
            widget<QPushButton>(d, "cmdOpenJob")->click();
            for (const char* label : {"SN-1", "SN-2"}) {
                QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(label));
                key(Qt::Key_Return);
                key(Qt::Key_Space);
            }
        });
    with_dialog(
        "registerWindow", [&] { app->show_register(); },
        [&](QDialog* w) {
            ASSERT_NE(w->focusWidget(), nullptr);
            EXPECT_EQ(w->focusWidget()->objectName().toStdString(), "txtScan");
            // The scanner's keys go to the field itself: an offscreen test has no active
            // window to route them once a record has been open.
            auto* scan = widget<QLineEdit>(w, "txtScan");
            const struct {
                const char* code;
                const char* capcode;
                const char* label;
            } scans[] = {{"1500001", "1500001", "SN-2"}, {"SN-1", "1500000", "SN-1"}};
            for (const auto& s : scans) {
                QTest::keyClicks(scan, QString::fromLatin1(s.code));
                std::string capcode, label;
                with_dialog(
                    "recordView", [&] { QTest::keyClick(scan, Qt::Key_Return); },
                    [&](QDialog* view) {
                        capcode = widget<QLineEdit>(view, "field_Capcode 1")->text().toStdString();
                        label = widget<QLineEdit>(view, "field_Label")->text().toStdString();
                    });
                EXPECT_EQ(capcode.substr(0, 7), s.capcode) << s.code;
                EXPECT_EQ(label, s.label) << s.code;
                // The window's keyboard goes back to the field once the record is closed.
                EXPECT_EQ(w->focusWidget(), scan);
                EXPECT_TRUE(scan->text().isEmpty());
            }
            QTest::keyClicks(scan, QStringLiteral("SN-404"));
            QTest::keyClick(scan, Qt::Key_Return);
            EXPECT_EQ(text(w, "lblSearchStatus"),
                      "No pager in the register has the capcode or label \"SN-404\".");
        });
}

// Every control of both dialogs is reached by Tab in reading order.
TEST_F(JobDialogTest, TabReadsBothDialogsInOrder) {
    const auto walk = [](QDialog* d, const std::vector<std::string>& order) {
        widget<QWidget>(d, order.front().c_str())->setFocus(Qt::TabFocusReason);
        for (std::size_t i = 1; i < order.size(); ++i) {
            key(Qt::Key_Tab);
            EXPECT_EQ(focused(), order[i]) << "after " << order[i - 1];
        }
    };
    with_dialog(
        "jobDialog", [&] { app->show_jobs(); },
        [&](QDialog* d) {
            make_job(d, "ward-10", 3, true);
            widget<QPushButton>(d, "cmdOpenJob")->click();
            walk(d, {"lstJobs",       "cmdOpenJob",     "cmdJobSheet", "cmdJobLabels",
                     "cmdPrintSheet", "cmdPrintLabels", "txtJobName",  "txtCustomer",
                     "txtTable",      "cmdBrowse",      "txtBlock",    "txtList",
                     "cmdList",       "txtMap",         "cmdPreview",  "txtPreview",
                     "chkLabels",     "cmdCreate",      "txtLabel",    "cmdWrite",
                     "chkJobConfirm", "cmdClose"});
        });
    with_dialog(
        "registerWindow", [&] { app->show_register(); },
        [&](QDialog* w) {
            walk(w, {"txtScan", "txtCapcode", "txtJob", "txtLabel", "txtStation", "txtSince",
                     "txtUntil", "cmdSearch", "tblRecords", "cmdClose"});
        });
}

}  // namespace
}  // namespace qrv47::ui
