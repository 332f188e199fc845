#include "ui/dialogs/station_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/qt_operator.h"

namespace qrv47::ui {

namespace {
// The captions, by key; the key itself is what qrv47ctl config and the file name it.
QString caption(const std::string& key) {
    static const std::map<std::string, const char*> kCaptions = {
        {station::kKeyLink, "&Link"},
        {station::kKeyPort, "&Port"},
        {station::kKeyLog, "Production l&og"},
        {station::kKeyBackup, "&Backup folder"},
        {station::kKeyStation, "&Station name"},
        {station::kKeyRegister, "&Register"},
    };
    const auto it = kCaptions.find(key);
    return it == kCaptions.end() ? QString::fromStdString(key) : QString::fromLatin1(it->second);
}
QString plain(QString text) {
    return text.remove('&');
}
}  // namespace

StationSettingsDialog::StationSettingsDialog(QtOperator& op, std::string folder,
                                             std::vector<std::string> ports, QWidget* parent)
    : QDialog(parent), op_(op), folder_(std::move(folder)) {
    setObjectName(QStringLiteral("stationSettings"));
    setWindowTitle(QStringLiteral("Station settings"));
    setAccessibleName(windowTitle());
    std::vector<station::SettingsProblem> problems;
    const Status loaded = settings_.load(folder_, problems);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("What this station works with; the command line still wins. Changes "
                       "take effect when the window next starts. An empty field removes the "
                       "setting."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (const std::string& key : station::StationSettings::keys()) {
        const QString value = QString::fromStdString(settings_.get(key).value_or(""));
        QWidget* w = nullptr;
        if (key == station::kKeyLink || key == station::kKeyPort) {
            auto* list = new QComboBox(this);
            list->setEditable(true);
            list->addItem(QString());
            if (key == station::kKeyLink)
                list->addItems({QStringLiteral("lpt"), QStringLiteral("usb")});
            else
                for (const std::string& p : ports) list->addItem(QString::fromStdString(p));
            list->setCurrentText(value);
            w = list;
        } else {
            w = new QLineEdit(value, this);
        }
        w->setObjectName(QString::fromStdString("setting_" + key));
        w->setAccessibleName(plain(caption(key)));
        w->setAccessibleDescription(QString::fromStdString(station::StationSettings::help(key)));
        w->setToolTip(w->accessibleDescription());
        w->setMinimumWidth(320);
        auto* label = new QLabel(caption(key), this);
        label->setBuddy(w);
        form->addRow(label, w);
        fields_[key] = w;
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &StationSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // A file that could not be read, or lines it refuses, are said before anything is edited.
    std::string said = loaded ? std::string() : loaded.message();
    for (const station::SettingsProblem& p : problems)
        said += (said.empty() ? "" : "\n") + station::describe(p);
    if (!said.empty()) {
        auto* note = new QLabel(QString::fromStdString(said), this);
        note->setObjectName(QStringLiteral("settingsProblems"));
        note->setWordWrap(true);
        layout->insertWidget(1, note);
    }
}

QWidget* StationSettingsDialog::field(const std::string& key) const {
    const auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : it->second;
}

QString StationSettingsDialog::text_of(const std::string& key) const {
    QWidget* w = field(key);
    if (auto* list = qobject_cast<QComboBox*>(w)) return list->currentText().trimmed();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text().trimmed();
    return {};
}

bool StationSettingsDialog::apply() {
    for (const std::string& key : station::StationSettings::keys()) {
        const std::string value = text_of(key).toStdString();
        const std::optional<std::string> before = settings_.get(key);
        Status s = Status::ok();
        if (value.empty()) {
            if (before) s = settings_.unset(key);
        } else if (value != before.value_or("")) {
            const std::string why = station::StationSettings::check(key, value);
            s = why.empty() ? settings_.set(key, value) : Status::error(why);
        }
        if (!s) {
            op_.message(s.message(), Icon::Warning);
            field(key)->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    if (Status s = settings_.save(folder_); !s) {
        op_.message(s.message(), Icon::Error);
        return false;
    }
    return true;
}

void StationSettingsDialog::accept() {
    if (apply()) QDialog::accept();
}

}  // namespace qrv47::ui
