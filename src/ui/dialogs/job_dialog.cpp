/*
 * Lays out the job dialog in three groups, the register's jobs, the form for a new job and the
 * programming of the open job, over an editor::JobPanel that holds the state. Handlers copy the
 * form into the panel (take_form), call one panel action, and then render repaints every widget
 * from the panel, so the panel and not the widgets is what counts. Pager work goes through the
 * Forwarder, and most actions are refused while the editor is busy. Enter is handled by
 * keyPressEvent and eventFilter so that it never writes a pager by accident: it presses only a
 * focused button, creates a job from the block size, opens a job from the list, or moves from the
 * label to Write.
 */
#include "ui/dialogs/job_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editor/programming_dialog.h"
#include "image/capcode.h"
#include "ui/accessibility.h"
#include "ui/focus_order.h"

namespace qrv47::ui {

namespace {

// Reading order: the jobs, the new job's fields, then the job being programmed.
const FocusOrder kJobDialogOrder = {
    {"lstJobs", "lblJobs"},       {"cmdOpenJob", nullptr},        {"cmdJobSheet", nullptr},
    {"cmdJobLabels", nullptr},    {"cmdPrintSheet", nullptr},     {"cmdPrintLabels", nullptr},
    {"txtJobName", "lblJobName"}, {"txtCustomer", "lblCustomer"}, {"txtTable", "lblTable"},
    {"cmdBrowse", nullptr},       {"txtBlock", "lblBlock"},       {"txtList", "lblList"},
    {"cmdList", nullptr},         {"txtMap", "lblMap"},           {"cmdPreview", nullptr},
    {"txtPreview", nullptr},      {"chkLabels", nullptr},         {"cmdCreate", nullptr},
    {"txtLabel", "lblLabel"},     {"cmdWrite", nullptr},          {"chkJobConfirm", nullptr},
    {"cmdClose", nullptr},
};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

template <typename T>
T* named(T* w, const char* name, const char* accessible = nullptr) {
    w->setObjectName(QString::fromLatin1(name));
    if (accessible) w->setAccessibleName(QString::fromLatin1(accessible));
    return w;
}

// A caption with its Alt+letter ("&Name"), given once the focus order has made it its box's
// buddy (which takes every "&" for the sign itself).
QLabel* caption(const char* text, const char* name, QWidget* parent) {
    // "C&ustomer" shows as "Customer" at first; the "&" text waits in the property until the
    // constructor puts it back after the focus order.
    auto* label = named(new QLabel(QString::fromLatin1(text).remove('&'), parent), name);
    label->setProperty("mnemonic", QString::fromLatin1(text));
    return label;
}

}  // namespace

JobDialog::JobDialog(editor::JobPanel& panel, editor::Editor& ed, Forwarder& fw, QWidget* parent)
    : QDialog(parent), panel_(panel), ed_(ed), fw_(fw) {
    setObjectName(QStringLiteral("jobDialog"));
    setWindowTitle(QStringLiteral("Job"));
    setAccessibleName(QStringLiteral("Production job"));
    auto* layout = new QVBoxLayout(this);

    auto* pick = named(new QGroupBox(QStringLiteral("Jobs in the register"), this), "fraJobs");
    auto* pick_layout = new QVBoxLayout(pick);
    pick_layout->addWidget(caption("&Jobs", "lblJobs", pick));
    jobs_ = named(new QTreeWidget(pick), "lstJobs", "Jobs");
    jobs_->setMinimumHeight(90);
    jobs_->setRootIsDecorated(false);
    jobs_->setUniformRowHeights(true);
    jobs_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Customer"),
                            QStringLiteral("Capcodes"), QStringLiteral("Done"),
                            QStringLiteral("Failed"), QStringLiteral("Left")});
    // The filter takes Enter in the list to open the selected job.
    jobs_->installEventFilter(this);
    pick_layout->addWidget(jobs_);
    open_ = named(new QPushButton(QStringLiteral("&Open job"), pick), "cmdOpenJob", "Open job");
    // The selected job's papers, printed as PDF files.
    sheet_ = named(new QPushButton(QStringLiteral("&Delivery sheet..."), pick), "cmdJobSheet",
                   "Delivery sheet of the selected job");
    print_labels_ = named(new QPushButton(QStringLiteral("Lab&els..."), pick), "cmdJobLabels",
                          "Labels of the selected job's pagers");
    // ... or sent to a printer chosen in the desktop's print dialog.
    print_sheet_ = named(new QPushButton(QStringLiteral("&Print sheet..."), pick), "cmdPrintSheet",
                         "Print the selected job's delivery sheet");
    print_labels_to_ = named(new QPushButton(QStringLiteral("Print l&abels..."), pick),
                             "cmdPrintLabels", "Print the labels of the selected job's pagers");
    auto* pick_buttons = new QHBoxLayout;
    pick_buttons->addStretch();
    pick_buttons->addWidget(open_);
    pick_buttons->addWidget(sheet_);
    pick_buttons->addWidget(print_labels_);
    pick_buttons->addWidget(print_sheet_);
    pick_buttons->addWidget(print_labels_to_);
    pick_layout->addLayout(pick_buttons);
    layout->addWidget(pick);

    auto* make = named(new QGroupBox(QStringLiteral("New job"), this), "fraNewJob");
    auto* form = new QFormLayout(make);
    name_ = named(new QLineEdit(make), "txtJobName", "Job name");
    customer_ = named(new QLineEdit(make), "txtCustomer", "Customer");
    table_ = named(new QLineEdit(make), "txtTable", "Table file");
    table_->setAccessibleDescription(
        QStringLiteral("A table file (.tbl) or a configuration text file"));
    browse_ = named(new QPushButton(QStringLiteral("&Browse..."), make), "cmdBrowse",
                    "Browse for the table file");
    block_ = named(new QLineEdit(make), "txtBlock", "Block size");
    block_->setAccessibleDescription(QStringLiteral("How many capcodes the job holds"));
    block_->setMaximumWidth(90);
    list_ = named(new QLineEdit(make), "txtList", "List file");
    list_->setAccessibleDescription(
        QStringLiteral("A customer's list (CSV), one pager a row, instead of a block size"));
    list_browse_ = named(new QPushButton(QStringLiteral("Li&st (CSV)..."), make), "cmdList",
                         "Choose the customer's list");
    map_ = named(new QLineEdit(make), "txtMap", "Column mapping");
    map_->setAccessibleDescription(QStringLiteral(
        "Which list column gives which field or the label, where its header says otherwise: "
        "Bed=label,RIC=capcode1"));
    map_->setPlaceholderText(QStringLiteral("Bed=label,RIC=capcode1"));
    preview_list_ = named(new QPushButton(QStringLiteral("Pre&view"), make), "cmdPreview",
                          "Preview the list as read");
    preview_ = named(new QPlainTextEdit(make), "txtPreview", "List preview");
    preview_->setAccessibleDescription(
        QStringLiteral("How the list is read and its first rows with the fields each gives"));
    preview_->setReadOnly(true);
    // Tab leaves the read-only preview instead of being typed into it.
    preview_->setTabChangesFocus(true);
    preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    preview_->setMaximumHeight(96);
    labels_ = named(new QCheckBox(QStringLiteral("As&k each pager's label"), make), "chkLabels",
                    "Ask each pager's label");
    create_ =
        named(new QPushButton(QStringLiteral("&Create job"), make), "cmdCreate", "Create job");
    form->addRow(caption("&Name", "lblJobName", make), name_);
    form->addRow(caption("C&ustomer", "lblCustomer", make), customer_);
    auto* table_row = new QHBoxLayout;
    table_row->addWidget(table_);
    table_row->addWidget(browse_);
    form->addRow(caption("&Table file", "lblTable", make), table_row);
    form->addRow(caption("B&lock size", "lblBlock", make), block_);
    auto* list_row = new QHBoxLayout;
    list_row->addWidget(list_);
    list_row->addWidget(list_browse_);
    form->addRow(caption("or l&ist", "lblList", make), list_row);
    auto* map_row = new QHBoxLayout;
    map_row->addWidget(map_);
    map_row->addWidget(preview_list_);
    form->addRow(caption("Colu&mn map", "lblMap", make), map_row);
    form->addRow(preview_);
    auto* create_row = new QHBoxLayout;
    create_row->addWidget(labels_);
    create_row->addStretch();
    create_row->addWidget(create_);
    form->addRow(create_row);
    layout->addWidget(make);

    auto* run = named(new QGroupBox(QStringLiteral("Programming"), this), "fraRun");
    auto* run_layout = new QVBoxLayout(run);
    job_ = named(new QLabel(run), "lblJob");
    next_ = named(new QLabel(run), "lblNext");
    counts_ = named(new QLabel(run), "lblCounts");
    for (QLabel* l : {job_, next_, counts_}) {
        // Lets the operator copy the job's line and counts.
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        run_layout->addWidget(l);
    }
    auto* write_row = new QHBoxLayout;
    write_row->addWidget(caption("Pager l&abel", "lblLabel", run));
    label_ = named(new QLineEdit(run), "txtLabel", "Pager label");
    label_->setAccessibleDescription(QStringLiteral("Type or scan the pager's label, then Enter"));
    write_row->addWidget(label_, 1);
    write_ = named(new QPushButton(QStringLiteral("&Write"), run), "cmdWrite", "Write");
    write_->setMinimumWidth(90);
    write_row->addWidget(write_);
    run_layout->addLayout(write_row);
    // The batch dialog's own choice, kept in the station's settings: without a box for each
    // good pager, a job goes pager after pager with one key.
    confirm_ = named(new QCheckBox(QString::fromLatin1(editor::kConfirmEachCaption), run),
                     "chkJobConfirm", editor::kConfirmEachCaption);
    run_layout->addWidget(confirm_);
    bar_ = named(new QProgressBar(run), "pbJob", "Pager progress");
    bar_->setTextVisible(false);
    bar_->setMaximumHeight(12);
    bar_->setValue(0);
    run_layout->addWidget(bar_);
    layout->addWidget(run);

    status_ = named(new QLabel(this), "lblJobStatus", "Job status");
    status_->setWordWrap(true);
    // Status text is set in render, show_note and show_progress; render colours it.
    mark_status_line(status_);
    close_ = named(new QPushButton(QStringLiteral("Close"), this), "cmdClose", "Close");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(close_, 0, Qt::AlignBottom);
    layout->addLayout(bottom);

    // No button is the dialog's default: Enter in a field must not write a pager or open a
    // job.  A focused button takes Enter (keyPressEvent) and Space.
    for (QPushButton* b : {open_, sheet_, print_labels_, print_sheet_, print_labels_to_, browse_,
                           list_browse_, preview_list_, create_, write_, close_})
        b->setAutoDefault(false);
    apply_focus_order(this, kJobDialogOrder);
    // Only now do the captions take their "&" text, so each shows its Alt+letter with its buddy
    // already set.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->property("mnemonic").isValid()) l->setText(l->property("mnemonic").toString());

    connect(open_, &QPushButton::clicked, this, [this] { open_job(); });
    connect(jobs_, &QTreeWidget::itemDoubleClicked, this, [this] { open_job(); });
    connect(jobs_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        // The panel keeps the row index, -1 when nothing is selected; render restores it after
        // rebuilding the list.
        panel_.selected = item ? jobs_->indexOfTopLevelItem(item) : -1;
    });
    connect(browse_, &QPushButton::clicked, this, [this] {
        // Taken first: render rewrites every field from panel_.form, and without it the text just
        // typed would be replaced with older form values.
        take_form();
        panel_.choose_table();
        render();
    });
    connect(list_browse_, &QPushButton::clicked, this, [this] {
        take_form();
        panel_.choose_list();
        render();
    });
    // A list or a block size, never both: a list named empties the block size.
    connect(list_, &QLineEdit::textChanged, this, [this](const QString& t) {
        // A named list clears and disables the block size: typing "a.csv" empties it, and clearing
        // the list enables it again.
        if (!t.trimmed().isEmpty()) block_->clear();
        block_->setEnabled(t.trimmed().isEmpty());
    });
    connect(preview_list_, &QPushButton::clicked, this, [this] {
        // Refused while the editor is busy, as create, print, open and write are.
        if (ed_.busy()) return;
        take_form();
        panel_.preview();
        render();
    });
    connect(sheet_, &QPushButton::clicked, this,
            [this] { print(editor::JobDesk::Printout::Sheet); });
    connect(print_labels_, &QPushButton::clicked, this,
            [this] { print(editor::JobDesk::Printout::Labels); });
    connect(print_sheet_, &QPushButton::clicked, this, [this] {
        print(editor::JobDesk::Printout::Sheet, editor::JobDesk::Destination::Printer);
    });
    connect(print_labels_to_, &QPushButton::clicked, this, [this] {
        print(editor::JobDesk::Printout::Labels, editor::JobDesk::Destination::Printer);
    });
    connect(create_, &QPushButton::clicked, this, [this] { create(); });
    // A scanner types the label and presses Enter: the keyboard goes to Write (eventFilter).
    label_->installEventFilter(this);
    // textEdited fires only on the operator's typing, not on render's setText, so render never
    // writes back into the panel's label.
    connect(label_, &QLineEdit::textEdited, this,
            [this](const QString& t) { panel_.label = t.toStdString(); });
    connect(write_, &QPushButton::clicked, this, [this] { write(); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // Set before the toggled handler is connected, so this first setting calls nothing.
    confirm_->setChecked(ed_.confirm_each_good_pager);
    connect(confirm_, &QCheckBox::toggled, this, [this](bool on) {
        ed_.confirm_each_good_pager = on;
        // A job's pagers run in the window's batch, which reads its own box.
        if (ed_.form2.open) ed_.form2.chkConfirm.checked = on;
        // The callback is called only when one is set.
        if (ed_.confirm_choice_changed) ed_.confirm_choice_changed(on);
    });

    resize(560, 580);
    // The register is read again before the first paint, then the keyboard starts on the jobs
    // list.
    panel_.refresh();
    render();
    jobs_->setFocus(Qt::OtherFocusReason);
}

void JobDialog::take_form() {
    // Copies every form field into panel_.form; each panel action that reads the form is preceded
    // by this.
    panel_.form.name = name_->text().toStdString();
    panel_.form.customer = customer_->text().toStdString();
    panel_.form.table = table_->text().toStdString();
    panel_.form.block = block_->text().toStdString();
    panel_.form.list = list_->text().toStdString();
    panel_.form.map = map_->text().toStdString();
    panel_.form.labels_ask = labels_->isChecked();
}

void JobDialog::create() {
    if (ed_.busy()) return;
    take_form();
    const bool made = panel_.create();
    render();
    // On success the keyboard goes back to the jobs list; on failure it stays where it was, with
    // the reason in the status line.
    if (made) jobs_->setFocus(Qt::OtherFocusReason);
}

void JobDialog::print(editor::JobDesk::Printout what, editor::JobDesk::Destination to) {
    if (ed_.busy()) return;
    panel_.print(what, to);
    render();
}

void JobDialog::open_job() {
    if (ed_.busy()) return;
    bool opened = false;
    // The window shows the job's configuration: rendered again as every editor event is.
    fw_.forward([&] { opened = panel_.open_selected(); });
    render();
    if (!opened) return;
    (panel_.label_asked() ? static_cast<QWidget*>(label_) : write_)->setFocus(Qt::OtherFocusReason);
}

void JobDialog::write() {
    if (ed_.busy() || !panel_.can_write()) return;
    panel_.label = label_->text().toStdString();
    // Disabled before the pager is written, so a second Enter or click meanwhile does nothing;
    // render enables it again when the panel says a pager can be written.
    write_->setEnabled(false);
    fw_.forward([this] { panel_.write(); });
    render();
    activateWindow();
    // The next pager: its label first when the job asks for one, else Write again.  Nothing
    // left to write: the jobs, so the key meant for Write closes nothing (the focus would
    // otherwise move on to Close).
    if (!write_->isEnabled())
        jobs_->setFocus(Qt::OtherFocusReason);
    else
        (panel_.label_asked() && panel_.label.empty() ? static_cast<QWidget*>(label_) : write_)
            ->setFocus(Qt::OtherFocusReason);
}

void JobDialog::show_progress() {
    // Mirrors the window's batch dialog, only while it is open: its bar and its first label.
    if (!ed_.form2.open) return;
    // A maximum of at least 1, and the value clamped to it, as the gang dialog does.
    bar_->setMaximum(std::max(1, ed_.form2.PB1.maximum));
    bar_->setValue(std::min(ed_.form2.PB1.value, bar_->maximum()));
    status_->setText(from_pc(ed_.form2.Label1.text).trimmed());
    status_->setPalette(palette());
    // repaint paints at once instead of waiting for the event loop, so the progress shows while
    // this call's caller still holds the thread.
    bar_->repaint();
    status_->repaint();
}

void JobDialog::show_note(const std::string& text) {
    status_->setText(
        QString::fromStdString(text).replace(QStringLiteral("\r\n"), QStringLiteral("; ")));
    status_->setPalette(palette());
    status_line_changed(status_);
}

void JobDialog::render() {
    // The bar starts empty on every render; show_progress fills it while a pager is written.
    bar_->setValue(0);
    {
        // Signals are blocked so clear and setCurrentItem do not reach the currentItemChanged
        // handler, which would write -1 into panel_.selected.
        const QSignalBlocker block(jobs_);
        jobs_->clear();
        for (const editor::JobLine& l : panel_.lines()) {
            const reg::Job& j = l.job;
            const std::string capcodes =
                l.rows ? "list of " + std::to_string(l.rows) + " rows"
                       : format_capcode(j.block_first) + "-" +
                             format_capcode(j.block_first + j.block_count - 1);
            auto* item = new QTreeWidgetItem(
                jobs_, {q(j.name), q(j.customer), q(capcodes), QString::number(l.done),
                        QString::number(l.failed), QString::number(l.left)});
            // Done, Failed and Left are numbers, right-aligned.
            for (int c = 3; c < 6; ++c) item->setTextAlignment(c, Qt::AlignRight);
        }
        for (int c = 0; c < jobs_->columnCount(); ++c) jobs_->resizeColumnToContents(c);
        // The remembered row is selected again only while it is still in range.
        if (panel_.selected >= 0 && panel_.selected < jobs_->topLevelItemCount())
            jobs_->setCurrentItem(jobs_->topLevelItem(panel_.selected));
    }
    for (QPushButton* b : {open_, sheet_, print_labels_, print_sheet_, print_labels_to_})
        b->setEnabled(!panel_.lines().empty());
    name_->setText(q(panel_.form.name));
    customer_->setText(q(panel_.form.customer));
    table_->setText(q(panel_.form.table));
    block_->setText(q(panel_.form.block));
    list_->setText(q(panel_.form.list));
    map_->setText(q(panel_.form.map));
    QString shown;
    for (const std::string& line : panel_.preview_lines()) shown += q(line) + QLatin1Char('\n');
    preview_->setPlainText(shown);
    labels_->setChecked(panel_.form.labels_ask);

    const auto& current = panel_.current();
    job_->setText(current ? q("Job: " + current->job.name +
                              (current->job.customer.empty() ? "" : " - " + current->job.customer))
                          : QStringLiteral("No job open: choose one above, or create one."));
    next_->setText(q(panel_.next_text()));
    counts_->setText(q(panel_.counts_text()));
    // Without an open job only the "No job open" line shows.
    next_->setVisible(current.has_value());
    counts_->setVisible(current.has_value());
    label_->setEnabled(panel_.label_asked());
    // Written only when they differ, so a render does not rewrite the field under the operator's
    // typing.
    if (label_->text().toStdString() != panel_.label) label_->setText(q(panel_.label));
    write_->setEnabled(panel_.can_write());
    // The Write button's name carries the counts, as the batch dialog's carries its tally.
    write_->setAccessibleName(current ? q("Write, " + panel_.counts_text())
                                      : QStringLiteral("Write"));

    std::string status = panel_.status();
    // For example "Done." with 3 passed over becomes "Done.  Capcodes passed over: 3."; an empty
    // status gives just the passed-over sentence.
    if (panel_.passed_over() > 0)
        status += (status.empty() ? "" : "  ") + std::string("Capcodes passed over: ") +
                  std::to_string(panel_.passed_over()) + ".";
    status_->setText(q(status));
    QPalette p = status_->palette();
    // Red when the panel reports a failure, otherwise green; an empty status takes the dialog's
    // own palette.
    p.setColor(QPalette::WindowText, panel_.failure() ? QColor(255, 0, 0) : QColor(0, 128, 0));
    if (status.empty()) p = palette();
    status_->setPalette(p);
    status_line_changed(status_);
}

void JobDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter presses the focused button; in the block size it makes the job; elsewhere it
        // does nothing.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget())) {
            if (b->isEnabled()) b->click();
        } else if (focusWidget() == block_) {
            create();
        }
        // Accepted either way, so QDialog's own Enter handling never runs.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool JobDialog::eventFilter(QObject* watched, QEvent* event) {
    // Only Enter in the jobs list and the label box is taken; every other key and widget passes
    // through.
    if ((watched == jobs_ || watched == label_) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Taken here: passed on, the dialog would press the button that now has the
            // keyboard, writing a pager nobody asked for yet.
            if (watched == jobs_)
                open_job();
            else if (write_->isEnabled())
                write_->setFocus(Qt::OtherFocusReason);
            // Returning true keeps the key from the watched widget as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace qrv47::ui
