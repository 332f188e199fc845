#include "ui/file_dialog.h"

#include <QAbstractFileIconProvider>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace qrv47::ui {

namespace {

// Icons and type names from the name and the kind of entry alone, never from the contents.
class PlainFileIcons : public QAbstractFileIconProvider {
public:
    using QAbstractFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override {
        return icon(info.isDir() ? QAbstractFileIconProvider::Folder
                                 : QAbstractFileIconProvider::File);
    }
    QString type(const QFileInfo& info) const override {
        if (info.isDir()) return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File")
                                : suffix.toUpper() + QStringLiteral(" File");
    }
};

// Shared by every dialog; the dialogs only read it.
PlainFileIcons& plain_icons() {
    static PlainFileIcons icons;
    return icons;
}

}  // namespace

std::unique_ptr<QFileDialog> make_file_dialog(QWidget* parent, FileDialogKind kind,
                                              const FileDialogRequest& r) {
    const bool open = kind == FileDialogKind::Open;
    // Without a table in hand, the user's documents (the home folder where there are none).
    const QString folder = r.initial_folder.empty()
                               ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                               : QFile::decodeName(r.initial_folder.c_str());
    const QString title = !r.title.empty() ? QString::fromStdString(r.title)
                          : open           ? QStringLiteral("Open")
                                           : QStringLiteral("Save As");
    auto dialog =
        std::make_unique<QFileDialog>(parent, title, folder, QString::fromStdString(r.filter_name));
    // A name typed without an extension takes the kind's ("*.pdf": a PDF, "*.tbl": a table).
    if (!open && r.pattern.rfind("*.", 0) == 0)
        dialog->setDefaultSuffix(QString::fromStdString(r.pattern.substr(2)));
    if (!open && !r.suggested_name.empty())
        dialog->selectFile(QFile::decodeName(r.suggested_name.c_str()));
    dialog->setObjectName(open ? QStringLiteral("openDialog") : QStringLiteral("saveDialog"));
    // The editor asks before it replaces a file; the dialog must not ask a second time.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontUseCustomDirectoryIcons |
                       QFileDialog::DontConfirmOverwrite);
    dialog->setIconProvider(&plain_icons());
    dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    return dialog;
}

std::optional<std::string> run_file_dialog(QWidget* parent, FileDialogKind kind,
                                           const FileDialogRequest& r) {
    const auto dialog = make_file_dialog(parent, kind, r);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return std::nullopt;
    const QString name = dialog->selectedFiles().front();
    if (name.isEmpty()) return std::nullopt;
    return QFile::encodeName(name).toStdString();
}

}  // namespace qrv47::ui
