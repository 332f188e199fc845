/*
 * Builds a page's controls from a design table under a root widget, one item at a time in table
 * order. Each item's parent is looked up by object name; then a group box, framed panel or label
 * is created, or an existing bound widget or page-made panel is found. The widget is then named,
 * moved under its parent and sized, and its font is set when the table gives one. An item is named
 * only when it is placed, so a container must come before the items it holds. make_page_panel
 * makes the opaque framed panel that a page's items are placed on.
 */
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>

#include "ui/pages/page.h"

namespace qrv47::ui {

namespace {
// The root is checked first because findChild searches only beneath the object it is called on.
QWidget* find(QWidget* root, const QString& name) {
    if (root->objectName() == name) return root;
    return root->findChild<QWidget*>(name);
}
}  // namespace

bool place_design(QWidget* root, const DesignTable& table, QString* missing) {
    bool all = true;
    for (const DesignItem& item : table) {
        const QString name = QString::fromLatin1(item.name);
        QWidget* parent = find(root, QString::fromLatin1(item.parent));
        if (!parent) {
            // Each failure overwrites `missing`, so only the last missing name is reported; the
            // loop still places the remaining items.
            if (missing) *missing = QString::fromLatin1(item.parent);
            all = false;
            continue;
        }
        QWidget* w = nullptr;
        const QString caption = item.caption ? QString::fromLatin1(item.caption) : QString();
        switch (item.kind) {
            case DesignItem::Kind::Frame: {
                auto* g = new QGroupBox(caption, parent);
                // A group box title shows "&&" as a literal ampersand, so the spoken name
                // collapses it to one "&".
                g->setAccessibleName(
                    QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&")));
                w = g;
                break;
            }
            case DesignItem::Kind::Panel: {
                // A panel the page already created under this name is reused; only an absent one
                // gets a new framed panel.
                w = find(root, name);
                if (!w) {
                    auto* f = new QFrame(parent);
                    f->setFrameShape(QFrame::StyledPanel);
                    // Heard by what it holds, never by its internal name.
                    f->setAccessibleName(caption);
                    w = f;
                }
                break;
            }
            case DesignItem::Kind::Label:
            case DesignItem::Kind::Header: {
                auto* l = new QLabel(caption, parent);
                l->setAccessibleName(caption);
                if (item.kind == DesignItem::Kind::Header) l->setAlignment(Qt::AlignCenter);
                w = l;
                break;
            }
            case DesignItem::Kind::Bound:
                w = find(root, name);
                break;
        }
        if (!w) {
            if (missing) *missing = name;
            all = false;
            continue;
        }
        w->setObjectName(name);
        // setParent hides a widget, so it is called only when the parent really differs.
        if (w->parentWidget() != parent) w->setParent(parent);
        w->setGeometry(to_pixels(item.left), to_pixels(item.top), to_pixels(item.width),
                       to_pixels(item.height));
        if (item.font > 0) {
            QFont f = w->font();
            // The table gives the font in twentieths of a point: 160 becomes 8.0 pt; 0 keeps the
            // inherited font.
            f.setPointSizeF(item.font / 20.0);
            w->setFont(f);
        }
    }
    return all;
}

QFrame* make_page_panel(QWidget* background, const QString& name, const QString& accessible) {
    auto* panel = new QFrame(background);
    panel->setObjectName(name);
    panel->setAccessibleName(accessible);
    // Auto-filled so the background panel does not show through the page.
    panel->setAutoFillBackground(true);
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

}  // namespace qrv47::ui
