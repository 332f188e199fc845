#include "ui/focus_order.h"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

namespace qrv47::ui {

namespace {
QWidget* find(QWidget* root, const char* name) {
    const QString n = QString::fromLatin1(name);
    if (root->objectName() == n) return root;
    return root->findChild<QWidget*>(n);
}
}  // namespace

bool apply_focus_order(QWidget* root, const FocusOrder& order, QString* missing) {
    bool all = true;
    auto lost = [&](const char* name) {
        if (missing && all) *missing = QString::fromLatin1(name);
        all = false;
    };
    QWidget* previous = nullptr;
    for (const FocusStop& stop : order) {
        QWidget* w = find(root, stop.control);
        if (!w) {
            lost(stop.control);
            continue;
        }
        if (stop.label) {
            if (auto* caption = qobject_cast<QLabel*>(find(root, stop.label))) {
                // A label with a buddy reads "&" as the mark of a shortcut letter; the
                // captions mean the sign itself ("SILENT & BEEP").
                QString text = caption->text();
                if (text.contains('&') && !text.contains(QLatin1String("&&")))
                    caption->setText(text.replace('&', QLatin1String("&&")));
                caption->setBuddy(w);
            } else
                lost(stop.label);
        }
        if (previous) QWidget::setTabOrder(previous, w);
        previous = w;
    }
    return all;
}

void give_command_key(QAbstractButton* button) {
    static const std::pair<const char*, const char*> kKeys[] = {
        {"Load Default", "Load &Default"},
        {"Align Left", "Align &Left"},
        {"Align Center", "Align &Center"},
        {"Align Right", "Align &Right"},
    };
    for (const auto& [caption, marked] : kKeys)
        if (button->text() == QLatin1String(caption)) {
            // The letter is underlined, as a menu's is; the mark also gives the button its key.
            button->setText(QString::fromLatin1(marked));
            if (button->accessibleName().isEmpty())
                button->setAccessibleName(QString::fromLatin1(caption));
        }
}

}  // namespace qrv47::ui
