#pragma once
// Rendering view-model controls into widgets, and the design layout of a page.  Widgets keep
// no state of their own: render() copies the view-model in with signals blocked.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <string>
#include <vector>

#include "editor/controls.h"

namespace qrv47::ui {

// One control's design rectangle on its page, in twips, and its font size in points.
struct Place {
    const char* name;
    int left, top, width, height;
    double font_points = 8;
};

// Places every named child of `page` from the table (children not in the table keep theirs).
void apply_layout(QWidget* page, const std::vector<Place>& places);

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}
// Prompt texts are single-byte PC characters.
inline QString latin1(const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

// Name of element `index` of a control array: "chkCtl22".
inline QString element(const char* array, int index) {
    return QString::fromLatin1(array) + QString::number(index);
}

void render_control(QWidget* w, const editor::Control& c);
void render_check(QCheckBox* box, const editor::CheckBox& c);
void render_combo(QComboBox* box, const editor::ComboBox& c);
void render_label(QLabel* label, const editor::Label& c);

QCheckBox* make_check(QWidget* page, const QString& name, const std::string& caption);
QComboBox* make_combo(QWidget* page, const QString& name, const editor::ComboBox& c,
                      const QString& accessible);
QLabel* make_label(QWidget* page, const QString& name, const QString& text);

}  // namespace qrv47::ui
