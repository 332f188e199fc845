/*
 * Lets the operator search the programming register through seven text fields, a Search button, a
 * results table and a status line. search() copies the six filter fields into search_.form and
 * runs the search, while scan() looks up one scanned code. Both then call render(), which rebuilds
 * the table and the status line from search_. open_record() shows a record in a modal read-only
 * view, whether it was found by a scan or opened from the table. eventFilter() takes Enter in the
 * scan field and in the table, so the default Search button does not run there.
 */
#include "ui/dialogs/register_window.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/accessibility.h"
#include "ui/focus_order.h"

namespace qrv47::ui {

namespace {

// Each entry pairs a control's object name with its caption label's name, or nullptr; the names
// must match the ones given in the constructor.
const FocusOrder kRegisterWindowOrder = {
    {"txtScan", "lblScan"},   {"txtCapcode", "lblCapcode"}, {"txtJob", "lblJob"},
    {"txtLabel", "lblLabel"}, {"txtStation", "lblStation"}, {"txtSince", "lblSince"},
    {"txtUntil", "lblUntil"}, {"cmdSearch", nullptr},       {"tblRecords", nullptr},
    {"cmdClose", nullptr},
};

// Header captions, in the same order as the cells render() fills for each row; adding a column
// means changing both.
const char* const kColumns[] = {"Capcode 1", "Capcode 2", "Job",        "Row",
                                "Label",     "Station",   "Date (UTC)", "Outcome"};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace

RegisterWindow::RegisterWindow(editor::RegisterSearch& search, QWidget* parent)
    : QDialog(parent), search_(search) {
    setObjectName(QStringLiteral("registerWindow"));
    setWindowTitle(QStringLiteral("Register"));
    setAccessibleName(QStringLiteral("Programming register"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Each call places a caption and its field side by side: pair column c uses grid columns 2c
    // and 2c+1, so Job at (1, 1) lands in columns 2 and 3. The caption is shown without its '&' at
    // first, and the full text is kept in the mnemonic property for later.
    auto add = [&](int row, int column, const char* caption, const char* label_name,
                   const char* name, const char* accessible, const char* hint) {
        auto* label = new QLabel(QString::fromLatin1(caption).remove('&'), this);
        label->setProperty("mnemonic", QString::fromLatin1(caption));
        label->setObjectName(QString::fromLatin1(label_name));
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAccessibleName(QString::fromLatin1(accessible));
        if (hint) {
            edit->setPlaceholderText(QString::fromLatin1(hint));
            edit->setAccessibleDescription(QString::fromLatin1(hint));
        }
        grid->addWidget(label, row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1);
        return edit;
    };
    // A scanner types the code of a label (its capcode) or a unit (its label), then Enter: the
    // field has the keyboard when the window opens, and takes one scan after another.
    scan_ = add(0, 0, "Sc&an", "lblScan", "txtScan", "Scanned code",
                "scan a label's barcode, or type a capcode or label, then Enter");
    // The scan field is moved to span grid columns 1 to 5, across all three field pairs of the
    // rows below.
    grid->removeWidget(scan_);
    grid->addWidget(scan_, 0, 1, 1, 5);
    capcode_ = add(1, 0, "&Capcode", "lblCapcode", "txtCapcode", "Capcode", "in any slot");
    job_ = add(1, 1, "&Job", "lblJob", "txtJob", "Job", "the job's name");
    label_ = add(1, 2, "&Label", "lblLabel", "txtLabel", "Label", nullptr);
    station_ = add(2, 0, "S&tation", "lblStation", "txtStation", "Station", nullptr);
    since_ = add(2, 1, "&From", "lblSince", "txtSince", "From date", "YYYY-MM-DD");
    until_ = add(2, 2, "T&o", "lblUntil", "txtUntil", "To date", "YYYY-MM-DD");
    layout->addLayout(grid);

    search_button_ = new QPushButton(QStringLiteral("&Search"), this);
    search_button_->setObjectName(QStringLiteral("cmdSearch"));
    search_button_->setAccessibleName(QStringLiteral("Search"));
    // Enter in any field searches.
    search_button_->setDefault(true);
    auto* search_row = new QHBoxLayout;
    search_row->addStretch();
    search_row->addWidget(search_button_);
    layout->addLayout(search_row);

    // The column count comes from kColumns, so the header and the cells stay eight wide.
    table_ = new QTableWidget(0, static_cast<int>(std::size(kColumns)), this);
    table_->setObjectName(QStringLiteral("tblRecords"));
    table_->setAccessibleName(QStringLiteral("Records found"));
    table_->setAccessibleDescription(QStringLiteral("Enter opens the record"));
    QStringList headers;
    for (const char* c : kColumns) headers << QString::fromLatin1(c);
    table_->setHorizontalHeaderLabels(headers);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table for the next control, as everywhere else.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->hide();
    // Rows are sized from the font: one line of text plus 6 px.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setStretchLastSection(true);
    // Both filters are handled in eventFilter(): Enter in the table opens a record and Enter in
    // the scan field scans, instead of pressing the default Search.
    table_->installEventFilter(this);
    scan_->installEventFilter(this);
    layout->addWidget(table_, 1);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblSearchStatus"));
    status_->setAccessibleName(QStringLiteral("Search status"));
    status_->setWordWrap(true);
    mark_status_line(status_);
    close_ = new QPushButton(QStringLiteral("Close"), this);
    close_->setObjectName(QStringLiteral("cmdClose"));
    // Not auto-default, so focusing Close does not take the Enter key from Search.
    close_->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(close_);
    layout->addLayout(bottom);
    apply_focus_order(this, kRegisterWindowOrder);
    // The captions' Alt+letters, once the focus order has made them buddies.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->property("mnemonic").isValid()) l->setText(l->property("mnemonic").toString());

    connect(search_button_, &QPushButton::clicked, this, [this] { this->search(); });
    connect(table_, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { open_record(row); });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    resize(720, 440);
    scan_->setFocus(Qt::OtherFocusReason);
}

// Maps the field a refused search names to its edit; SearchField::None gives nullptr, and search()
// then moves no focus.
QLineEdit* RegisterWindow::field(editor::SearchField f) const {
    switch (f) {
        case editor::SearchField::Capcode:
            return capcode_;
        case editor::SearchField::Job:
            return job_;
        case editor::SearchField::Label:
            return label_;
        case editor::SearchField::Station:
            return station_;
        case editor::SearchField::Since:
            return since_;
        case editor::SearchField::Until:
            return until_;
        case editor::SearchField::None:
            break;
    }
    return nullptr;
}

void RegisterWindow::search() {
    editor::SearchForm& f = search_.form;
    // Every field is copied on each search, empty ones included, so the form always matches what
    // is on screen.
    f.capcode = capcode_->text().toStdString();
    f.job = job_->text().toStdString();
    f.label = label_->text().toStdString();
    f.station = station_->text().toStdString();
    f.since = since_->text().toStdString();
    f.until = until_->text().toStdString();
    const bool found = search_.search();
    render();
    // A refused field keeps the keyboard, to be mended.
    if (!found) {
        if (QLineEdit* w = field(search_.problem())) {
            w->setFocus(Qt::OtherFocusReason);
            w->selectAll();
        }
    }
}

void RegisterWindow::scan() {
    const bool found = search_.scan(scan_->text().toStdString());
    render();
    // The field is emptied for the next scan; the record the scan means is opened.
    scan_->clear();
    scan_->setFocus(Qt::OtherFocusReason);
    // scanned() holds an index into rows(), and render() has just rebuilt the table from those
    // rows, so the index names a table row.
    if (found && search_.scanned()) {
        const int row = static_cast<int>(*search_.scanned());
        table_->setCurrentCell(row, 0);
        open_record(row);
    }
}

void RegisterWindow::render() {
    const auto& rows = search_.rows();
    // The row count is reset and every cell gets a new item, so no row survives from an earlier
    // search; the first row is made current when there is one.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const editor::SearchRow& row = rows[r];
        const std::string cells[] = {row.capcode1, row.capcode2, row.job,  row.row,
                                     row.label,    row.station,  row.date, row.outcome};
        for (int c = 0; c < static_cast<int>(std::size(cells)); ++c)
            table_->setItem(r, c, new QTableWidgetItem(q(cells[c])));
    }
    table_->resizeColumnsToContents();
    if (!rows.empty()) table_->setCurrentCell(0, 0);
    status_->setText(q(search_.status()));
    // The palette starts from the dialog's own each time, so the red of a failed search does not
    // stay on a later status.
    QPalette p = palette();
    if (search_.failed()) p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    status_->setPalette(p);
    status_line_changed(status_);
}

void RegisterWindow::open_record(int row) {
    const auto fields = search_.record_fields(static_cast<std::size_t>(row));
    // An empty list of fields opens no view.
    if (fields.empty()) return;
    // The view lives on the stack and exec() blocks until it closes; the fields are its children
    // and go with it when this returns.
    QDialog view(this);
    view.setObjectName(QStringLiteral("recordView"));
    view.setWindowTitle(QStringLiteral("Pager record"));
    view.setAccessibleName(view.windowTitle());
    auto* layout = new QVBoxLayout(&view);
    auto* form = new QFormLayout;
    for (const auto& [name, value] : fields) {
        auto* edit = new QLineEdit(q(value), &view);
        edit->setReadOnly(true);
        // Each field's name serves as object name (after field_), accessible name and caption, and
        // the caption is made the field's buddy.
        edit->setObjectName(q("field_" + name));
        edit->setAccessibleName(q(name));
        // Puts the cursor at the start so a long value shows from its beginning.
        edit->setCursorPosition(0);
        edit->setMinimumWidth(360);
        auto* label = new QLabel(q(name), &view);
        label->setBuddy(edit);
        form->addRow(label, edit);
    }
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &view);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::rejected, &view, &QDialog::reject);
    layout->addWidget(buttons);
    view.exec();
}

bool RegisterWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == scan_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter ends a scan: it looks the code up rather than running the form's search.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            scan();
            // Returning true consumes the key, so the dialog never sees this Enter.
            return true;
        }
    }
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter opens the record, and does not search again as the dialog's default would.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && table_->currentRow() >= 0) {
            open_record(table_->currentRow());
            return true;
        }
    }
    // Any other key, and Enter in the table with no current row, is left unconsumed, so Enter then
    // reaches the dialog's default Search button.
    return QDialog::eventFilter(watched, event);
}

}  // namespace qrv47::ui
