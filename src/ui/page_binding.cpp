/*
 * Copies view-model controls into Qt widgets and lays pages out from design tables. Pages create
 * their widgets with the make_* helpers, apply_layout() places them by object name, and the
 * render_* functions are called to copy the view-model's state in again.
 */
#include "ui/page_binding.h"

#include <QSignalBlocker>

#include "ui/twips_rect.h"

namespace qrv47::ui {

void apply_layout(QWidget* page, const std::vector<Place>& places) {
    for (const Place& p : places) {
        // Widgets are matched by object name. A table entry whose name no child carries is
        // skipped.
        auto* w = page->findChild<QWidget*>(QString::fromLatin1(p.name));
        if (!w) continue;
        w->setGeometry(twips_rect(p.left, p.top, p.width, p.height));
        // Only the point size comes from the table, so the widget keeps its font family.
        QFont f = w->font();
        f.setPointSizeF(p.font_points);
        w->setFont(f);
    }
}

void render_control(QWidget* w, const editor::Control& c) {
    w->setEnabled(c.enabled);
    w->setVisible(c.visible);
    const QString tip = qs(c.tooltip);
    // The tooltip is compared first, so an unchanged tooltip is not set again on every render.
    if (w->toolTip() != tip) w->setToolTip(tip);
}

void render_check(QCheckBox* box, const editor::CheckBox& c) {
    // The blocker keeps setChecked() from emitting toggled, which would otherwise come back as if
    // the operator had clicked.
    const QSignalBlocker block(box);
    render_control(box, c);
    box->setChecked(c.checked);
}

void render_combo(QComboBox* box, const editor::ComboBox& c) {
    const QSignalBlocker block(box);
    render_control(box, c);
    // The entries are compared by count only. The list is rebuilt when the number changes, and
    // then the selection is applied again.
    if (box->count() != static_cast<int>(c.entries.size())) {
        box->clear();
        for (const std::string& e : c.entries) box->addItem(qs(e));
    }
    box->setCurrentIndex(c.selected);
}

void render_label(QLabel* label, const editor::Label& c) {
    render_control(label, c);
    label->setText(qs(c.text));
}

QCheckBox* make_check(QWidget* page, const QString& name, const std::string& caption) {
    auto* box = new QCheckBox(qs(caption), page);
    box->setObjectName(name);
    // The accessible name is the caption with its surrounding spaces trimmed.
    box->setAccessibleName(qs(caption).trimmed());
    return box;
}

QComboBox* make_combo(QWidget* page, const QString& name, const editor::ComboBox& c,
                      const QString& accessible) {
    auto* box = new QComboBox(page);
    box->setObjectName(name);
    box->setAccessibleName(accessible);
    for (const std::string& e : c.entries) box->addItem(qs(e));
    return box;
}

QLabel* make_label(QWidget* page, const QString& name, const QString& text) {
    auto* label = new QLabel(text, page);
    label->setObjectName(name);
    label->setAccessibleName(text.trimmed());
    return label;
}

}  // namespace qrv47::ui
