#pragma once
// The "Alerts and Status" page (picSet2): the pager's menu, alerts and status settings, manual
// write, and the power-up logo with the prompt language.

#include <QWidget>
#include <array>

#include "editor/editor.h"
#include "ui/page_binding.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace qrv47::ui {

class BoundLineEdit;
class Slider;

class AlertsPage : public QWidget {
    Q_OBJECT
public:
    AlertsPage(editor::Editor& ed, QWidget* parent = nullptr);

    // Shows the view-model; signals stay blocked meanwhile.
    void render();
    // The logo box (the prompt editor width rule sizes it).
    BoundLineEdit* logoBox() const { return logo_; }

signals:
    // An operator event reached the view-model; the window re-renders everything.
    void forwarded();

private:
    void build();

    editor::Editor& ed_;
    std::array<QCheckBox*, editor::kCheckControls> checks_{};
    std::array<QComboBox*, editor::kComboControls> combos_{};
    std::array<QCheckBox*, 7> menu_{};
    std::array<QComboBox*, 3> battery_{};
    std::array<QPushButton*, 3> logo_align_{};
    QComboBox* tone_ = nullptr;
    QComboBox* lockout_ = nullptr;
    QComboBox* out_of_service_ = nullptr;
    QComboBox* logo_font_ = nullptr;
    QComboBox* language_ = nullptr;
    QLabel* tone_label_ = nullptr;
    QLabel* contrast_ = nullptr;
    QLabel* value_ = nullptr;
    Slider* slider_ = nullptr;
    BoundLineEdit* pass_ = nullptr;
    BoundLineEdit* logo_ = nullptr;
};

// The page's design rectangles.
const std::vector<Place>& alerts_page_layout();

}  // namespace qrv47::ui
