#pragma once
// Pager > "Station settings…": the station's settings file (link, port, log, backup, station,
// register, and the boards of a station with several: ticked in a list of the USB serial ports
// found) edited from the keyboard, each field named for screen readers.  A value the
// station would refuse is refused here with the same message, and the field keeps the focus;
// an emptied field removes the setting.  The settings take effect on OK (the window applies
// them), except the link and the register, which take effect when the window next starts.

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "station/station_settings.h"

class QComboBox;
class QListWidget;
class QLabel;

namespace qrv47::ui {

class QtOperator;

class StationSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // `folder`: the program folder, which holds the settings file; `ports`: the ports offered
    // for the port (any other can be typed).
    StationSettingsDialog(QtOperator& op, std::string folder, std::vector<std::string> ports,
                          QWidget* parent = nullptr);

    // The field of a key (an editable list for link and port, a line for the others).
    QWidget* field(const std::string& key) const;
    // Checks every field and saves; false (after saying why) when a value or the save fails.
    bool apply();

    void accept() override;

private:
    QString text_of(const std::string& key) const;
    // What the file held for `key` when the dialog opened, as its field shows it.
    std::string shown_before(const std::string& key) const;

    QtOperator& op_;
    std::string folder_;
    station::StationSettings settings_;
    std::map<std::string, QWidget*> fields_;
    QListWidget* boards_ = nullptr;  // the boards: a checkable list of the USB serial ports
};

}  // namespace qrv47::ui
