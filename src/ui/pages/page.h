#pragma once
// A page of the main window behind one of its three tab buttons.  A page is added as its own
// files plus one line in pages/page_registry.cpp.

#include <QString>
#include <memory>
#include <vector>

#include "editor/editor.h"
#include "ui/bindings.h"
#include "ui/layout/design.h"

class QFrame;
class QWidget;

namespace qrv47::ui {

enum class Tab { Code, Status, Prompts };

struct PageContext {
    editor::Editor& ed;
    Binder& binder;
    QWidget* background;  // the panel the pages stand on
};

class Page {
public:
    virtual ~Page() = default;
    // Creates the page's panels (named as the window names them) on the background, places
    // its controls from its design table and binds them.
    virtual void build(PageContext& context) = 0;
    // The panel to bring in front when the page's tab is selected.
    virtual QWidget* front_panel() = 0;
    // Every panel of the page (a page may have more than one, shown one at a time).
    virtual std::vector<QWidget*> panels() = 0;
    // Tab switching: the page was selected, or another page was.  Hooks for windows that
    // belong to a page (the on-screen keyboard opens and closes here).
    virtual void selected() {}
    virtual void deselected() {}
    // After the window has scaled every control (the prompt editors' width rule runs here).
    virtual void resized() {}
};

struct PageEntry {
    Tab tab;
    std::unique_ptr<Page> (*make)();
};
// The pages in tab order of registration.
const std::vector<PageEntry>& page_registry();

// A page's panel on the background: named as the window names it, opaque and framed.
QFrame* make_page_panel(QWidget* background, const QString& name, const QString& accessible);

// Builds the containers and fixed captions of a design table under `root` (the table's
// parents are looked up by objectName) and places every item, the bound ones too, which the
// page must have created, named and parented first.  Returns false, naming the item, when a
// bound item or a parent is missing.
bool place_design(QWidget* root, const DesignTable& table, QString* missing = nullptr);

}  // namespace qrv47::ui
