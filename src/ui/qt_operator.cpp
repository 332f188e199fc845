#include "ui/qt_operator.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include "programming/operations.h"
#include "ui/bindings.h"
#include "ui/dialogs/failure_box.h"
#include "ui/file_dialog.h"

namespace qrv47::ui {

namespace {

QMessageBox::Icon box_icon(Icon icon) {
    switch (icon) {
        case Icon::None:
            return QMessageBox::NoIcon;
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::Warning:
            return QMessageBox::Warning;
        case Icon::Error:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QString box_text(const std::string& text) {
    // Messages are UTF-8 (file names, the station's texts, a refused character) and break
    // lines with CR LF.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// A box as narrow as a short text leaves the window manager no room for its title ("Q…"):
// the box is made at least this wide.
constexpr int kBoxMinimumWidth = 280;

void keep_title_readable(QMessageBox& box) {
    // A message box sizes itself from its contents and ignores a minimum width; a spacer
    // across its grid is one of its contents.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(
            new QSpacerItem(kBoxMinimumWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
            grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

QWidget* QtOperator::parent_window() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    return hooks.parent ? hooks.parent() : nullptr;
}

void QtOperator::message(const std::string& text, Icon icon) {
    recorded.push_back({text, false, false});
    if (hooks.before_box) hooks.before_box();
    // The programming dialog, when a Pager command has one open, is on the screen and up to
    // date before the box: a failure reads the same in both.
    if (hooks.progress) hooks.progress();
    std::string details;
    if (text == kVerifyError && hooks.verify_details) details = hooks.verify_details();
    show_message(text, icon, details);
}

void QtOperator::status_note(const std::string& text, Icon) {
    recorded.push_back({text, false, false});
    // The dialog's line first, so the note is what stays in view.
    if (hooks.note) hooks.note(text);
    if (hooks.progress) hooks.progress();
}

bool QtOperator::ask_yes_no(const std::string& text, Icon icon) {
    if (hooks.before_box) hooks.before_box();
    // The checks on a pager ask with the "Pager Program" dialog on the screen.
    if (hooks.progress) hooks.progress();
    const bool yes = show_question(text, icon);
    recorded.push_back({text, true, yes});
    return yes;
}

void QtOperator::show_message(const std::string& text, Icon icon, const std::string& details) {
    QMessageBox box(box_icon(icon), QStringLiteral("QRV47"), box_text(text), QMessageBox::Ok,
                    parent_window());
    box.setObjectName(QStringLiteral("message"));
    // Details lay the box out anew: first them, then the width.
    if (!details.empty()) box.setDetailedText(box_text(details));
    keep_title_readable(box);
    if (icon == Icon::Error) guard_failure_box(box);
    box.exec();
}

bool QtOperator::show_question(const std::string& text, Icon icon) {
    QMessageBox box(box_icon(icon), QStringLiteral("QRV47"), box_text(text),
                    QMessageBox::Yes | QMessageBox::No, parent_window());
    box.setObjectName(QStringLiteral("question"));
    keep_title_readable(box);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

SaveChoice QtOperator::ask_save_changes(const std::string& text) {
    if (hooks.before_box) hooks.before_box();
    const SaveChoice choice = show_save_question(text);
    recorded.push_back({text, true, choice == SaveChoice::Save});
    return choice;
}

SaveChoice QtOperator::show_save_question(const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("QRV47"), box_text(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                    parent_window());
    box.setObjectName(QStringLiteral("saveChanges"));
    keep_title_readable(box);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
        case QMessageBox::Save:
            return SaveChoice::Save;
        case QMessageBox::Discard:
            return SaveChoice::Discard;
        default:
            return SaveChoice::Cancel;
    }
}

std::optional<std::string> QtOperator::choose_open_file(const FileDialogRequest& r) {
    return run_file_dialog(parent_window(), FileDialogKind::Open, r);
}

std::optional<std::string> QtOperator::choose_save_file(const FileDialogRequest& r) {
    return run_file_dialog(parent_window(), FileDialogKind::Save, r);
}

std::optional<station::PrintChoice> QtOperator::choose_printer() {
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        message("There is no printer: add one in the desktop's printer settings (CUPS).",
                Icon::Warning);
        return std::nullopt;
    }
    QPrinter printer;
    QPrintDialog dialog(&printer, parent_window());
    // Saving a PDF is the Delivery sheet... and Labels... buttons' work.
    dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    dialog.setWindowTitle(QStringLiteral("Print"));
    if (dialog.exec() != QDialog::Accepted || printer.printerName().isEmpty()) return std::nullopt;
    // What the dialog offers beside the printer goes with the job, not only the printer.
    station::PrintChoice choice;
    choice.printer = printer.printerName().toStdString();
    choice.copies = std::max(1, printer.copyCount());
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        choice.pages = std::to_string(printer.fromPage()) + "-" +
                       std::to_string(std::max(printer.fromPage(), printer.toPage()));
    return choice;
}

void QtOperator::pump_events() {
    if (hooks.pump) hooks.pump();
    QCoreApplication::processEvents();
}

void QtOperator::progress_setup(int, Rgb) {
    if (hooks.progress) hooks.progress();
}
void QtOperator::progress_value(int) {
    if (hooks.progress) hooks.progress();
}
void QtOperator::transfer_status(const std::string& text) {
    last_status = text;
    if (hooks.progress) hooks.progress();
}
void QtOperator::connection_status(const std::string& text, Rgb colour) {
    if (hooks.connection_status) hooks.connection_status(text, colour);
}
void QtOperator::pager_menu_enabled(bool enabled) {
    if (hooks.pager_menu_enabled) hooks.pager_menu_enabled(enabled);
}
void QtOperator::connection_timer_enabled(bool enabled) {
    if (hooks.connection_timer_enabled) hooks.connection_timer_enabled(enabled);
}

}  // namespace qrv47::ui
