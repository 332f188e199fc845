/*
 * Edits the station's settings file and saves it on OK. The constructor loads the file into
 * settings_ and builds one labelled widget per key from StationSettings::keys(). The language key
 * gets a fixed list, link, port and label size get editable lists, and the rest get line edits;
 * all are kept in fields_ by key. A checkable list holds the programmer boards. apply() walks the
 * keys in the same order and sets, unsets or checks each changed value, then stores the ticked
 * boards and saves. It returns false at the first failure, so the file is written only when every
 * step passes. Load errors and refused lines are shown above the form before any editing.
 */
#include "ui/dialogs/station_settings_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "language/language_setup.h"
#include "station/label_sizes.h"
#include "ui/qt_operator.h"

namespace qrv47::ui {

namespace {
// The captions, by key; the key itself is what qrv47ctl config and the file name it.
QString caption(const std::string& key) {
    // Keys missing from this map still get a field, captioned with the raw key by the fallback
    // below.
    static const std::map<std::string, const char*> kCaptions = {
        {station::kKeyLink, "&Link"},
        {station::kKeyPort, "&Port"},
        {station::kKeyLog, "Production l&og"},
        {station::kKeyBackup, "&Backup folder"},
        {station::kKeyStation, "&Station name"},
        {station::kKeyRegister, "&Register"},
        {station::kKeyShopName, "Shop &name"},
        {station::kKeyShopAddress, "Shop &address"},
        {station::kKeyShopPhone, "Shop p&hone"},
        {station::kKeyLabelSize, "Label si&ze"},
        {station::kKeyLanguage, "Lang&uage"},
    };
    const auto it = kCaptions.find(key);
    return it == kCaptions.end() ? QString::fromStdString(key) : QString::fromLatin1(it->second);
}
// Strips the shortcut marks, so "Lang&uage" becomes "Language" for screen readers.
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
    // A failed load still builds the dialog; its message and each refused line are shown further
    // down.
    const Status loaded = settings_.load(folder_, problems);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("What this station works with; the command line still wins. Changes "
                       "take effect on OK, except the link, the register and the language: those "
                       "when the window next starts. An empty field removes the setting."),
        this);
    intro->setObjectName(QStringLiteral("settingsIntro"));
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    for (const std::string& key : station::StationSettings::keys()) {
        // A password the file holds is never put on the screen: the field shows the location
        // without it, and is saved only when it is changed.
        const QString value = QString::fromStdString(shown_before(key));
        QWidget* w = nullptr;
        if (key == station::kKeyLanguage) {
            // Each language in its own words; the setting holds its code.
            auto* list = new QComboBox(this);
            // Empty data means no language code, which apply reads as an empty value and so unsets
            // the key.
            list->addItem(QStringLiteral("The desktop's language"), QString());
            for (const OfferedLanguage& l : offered_languages())
                list->addItem(QString::fromUtf8(l.name), QString::fromLatin1(l.code));
            // A stored code that is not offered gives -1, and the desktop's language is selected
            // instead.
            const int at = list->findData(value);
            list->setCurrentIndex(at < 0 ? 0 : at);
            w = list;
        } else if (key == station::kKeyLink || key == station::kKeyPort ||
                   key == station::kKeyLabelSize) {
            auto* list = new QComboBox(this);
            list->setEditable(true);
            // A blank first entry lets the operator choose nothing, which removes the setting.
            list->addItem(QString());
            if (key == station::kKeyLink)
                list->addItems({QStringLiteral("lpt"), QStringLiteral("usb")});
            else if (key == station::kKeyLabelSize)
                for (const station::LabelSize& size : station::label_sizes())
                    list->addItem(QString::fromLatin1(size.name));
            else
                for (const std::string& p : ports) list->addItem(QString::fromStdString(p));
            // The list is editable, so a stored value that is not among the entries is still shown
            // as typed text.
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
        // text_of and apply find each widget here by key; the boards list is kept apart in
        // boards_.
        fields_[key] = w;
    }
    // The boards of a station with several: the USB serial ports found, and the ones the file
    // names that are not plugged in now (kept unless unticked).
    boards_ = new QListWidget(this);
    boards_->setObjectName(QStringLiteral("setting_boards"));
    boards_->setAccessibleName(QStringLiteral("Programmer boards"));
    boards_->setAccessibleDescription(
        QString::fromStdString(station::StationSettings::help(station::kKeyBoards)));
    boards_->setToolTip(boards_->accessibleDescription());
    const std::vector<std::string> chosen =
        station::split_boards(settings_.get(station::kKeyBoards).value_or(""));
    std::vector<std::string> offered;
    // The 12 characters are "/dev/parport", so "/dev/parport0" is not offered as a board, while a
    // port such as "/dev/ttyUSB0" is.
    for (const std::string& p : ports)
        if (p.compare(0, 12, "/dev/parport") != 0) offered.push_back(p);
    // Boards the file names but that were not found now are added after the found ports, ticked,
    // so they are kept unless unticked.
    for (const std::string& c : chosen)
        if (std::find(offered.begin(), offered.end(), c) == offered.end()) offered.push_back(c);
    for (const std::string& p : offered) {
        auto* item = new QListWidgetItem(QString::fromStdString(p), boards_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        const bool on = std::find(chosen.begin(), chosen.end(), p) != chosen.end();
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    if (boards_->count() > 0) boards_->setCurrentRow(0);
    boards_->setMaximumHeight(110);
    auto* boards_label =
        new QLabel(QStringLiteral("Programmer boar&ds (tick two or more for a gang batch)"), this);
    boards_label->setBuddy(boards_);
    form->addRow(boards_label, boards_);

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
        // Index 1 puts the note right under the intro, above the form.
        layout->insertWidget(1, note);
    }
}

std::string StationSettingsDialog::shown_before(const std::string& key) const {
    return station::StationSettings::shown(key, settings_.get(key).value_or(""));
}

QWidget* StationSettingsDialog::field(const std::string& key) const {
    const auto it = fields_.find(key);
    return it == fields_.end() ? nullptr : it->second;
}

QString StationSettingsDialog::text_of(const std::string& key) const {
    QWidget* w = field(key);
    if (auto* list = qobject_cast<QComboBox*>(w))
        return list->isEditable() ? list->currentText().trimmed() : list->currentData().toString();
    if (auto* line = qobject_cast<QLineEdit*>(w)) return line->text().trimmed();
    return {};
}

bool StationSettingsDialog::apply() {
    for (const std::string& key : station::StationSettings::keys()) {
        const std::string value = text_of(key).toStdString();
        const std::optional<std::string> before = settings_.get(key);
        Status s = Status::ok();
        // Emptying a field that had no value does nothing rather than calling unset.
        if (value.empty()) {
            if (before) s = settings_.unset(key);
        } else if (value != shown_before(key)) {
            const std::string why = station::StationSettings::check(key, value);
            s = why.empty() ? settings_.set(key, value) : Status::error(why);
        }
        // Stops at the first refused key; keys before it were already changed in settings_ but
        // nothing is saved.
        if (!s) {
            op_.message(s.message(), Icon::Warning);
            field(key)->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    // The ticked boards, in the list's order.
    std::vector<std::string> ticked;
    for (int i = 0; i < boards_->count(); ++i)
        if (boards_->item(i)->checkState() == Qt::Checked)
            ticked.push_back(boards_->item(i)->text().toStdString());
    const std::string boards = station::join_boards(ticked);
    // Unticking every board yields an empty string, which removes the key instead of storing it
    // empty.
    if (boards != settings_.get(station::kKeyBoards).value_or("")) {
        Status s = boards.empty() ? settings_.unset(station::kKeyBoards)
                                  : settings_.set(station::kKeyBoards, boards);
        if (!s) {
            op_.message(s.message(), Icon::Warning);
            boards_->setFocus(Qt::OtherFocusReason);
            return false;
        }
    }
    // Runs only after every key and the boards have passed, so a refused value never reaches the
    // file.
    if (Status s = settings_.save(folder_); !s) {
        op_.message(s.message(), Icon::Error);
        return false;
    }
    return true;
}

void StationSettingsDialog::accept() {
    // The dialog stays open when apply fails, with the field it named holding the focus.
    if (apply()) QDialog::accept();
}

}  // namespace qrv47::ui
