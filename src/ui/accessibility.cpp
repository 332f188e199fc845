/*
 * Registers a Qt accessibility factory that chooses an interface for each widget it recognises:
 * non-editable combo boxes, picture buttons, sliders, prompt cell rows, widgets marked by dynamic
 * properties as page tabs or status lines, frames and background panels, and the program's own
 * top-level windows. mark_page_tab and mark_status_line set those properties. Both then drop any
 * interface Qt already built, so the factory is consulted again. TabWatcher and
 * status_line_changed send the events a reader needs when a tab or a status text changes. A null
 * result from the factory leaves a widget to Qt's own interfaces.
 */
#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

#include "ui/background_panel.h"
#include "ui/controls/press_button.h"
#include "ui/controls/slider.h"
#include "ui/prompt_cells_row.h"

namespace qrv47::ui {

namespace {

// The factory reads these properties, so they must be in place before an interface is built, or
// the built one must be dropped as the mark_ functions do.
constexpr const char* kTabButton = "qrv47PageTabButton";  // on a label: its tab's button
constexpr const char* kIsTabButton = "qrv47PageTab";
constexpr const char* kIsStatusLine = "qrv47StatusLine";

// A drop-down list named by what it sets; its entry is its value.
class NamedList : public QAccessibleWidget {
public:
    // Value is always the current entry. Name and description fall back to the entry only when
    // none was given, and the accelerator is reported as the Down key.
    explicit NamedList(QComboBox* w) : QAccessibleWidget(w, QAccessible::ComboBox) {
        // Readers on Linux take a list's entry from its description too; tell them it moved.
        QObject::connect(w, &QComboBox::currentIndexChanged, w, [w] {
            QAccessibleEvent changed(w, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&changed);
        });
    }
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return list()->currentText();
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return list()->currentText();
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return list()->currentText();
        if (t == QAccessible::Accelerator)
            return QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText);
        return QAccessibleWidget::text(t);
    }
    // Expanded follows whether the popup view is visible.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = list()->view()->isVisible();
        return s;
    }
    // The popup view is the only child; childAt returns null, so hit tests stop at the list
    // itself.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(list()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == list()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override {
        return {showMenuAction(), pressAction(), setFocusAction()};
    }
    // Both the show-menu and the press action toggle the popup: a visible one hides, a hidden one
    // opens.
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (list()->view()->isVisible())
                list()->hidePopup();
            else
                list()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

class PictureButton : public QAccessibleWidget {
public:
    // The press action calls click() on the button, and its key binding is reported as Space.
    explicit PictureButton(PressButton* w) : QAccessibleWidget(w, QAccessible::Button) {}
    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction())
            static_cast<PressButton*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {QKeySequence(Qt::Key_Space).toString()};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

class SliderAccess : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderAccess(Slider* w) : QAccessibleWidget(w, QAccessible::Slider) {}
    Slider* slider() const { return static_cast<Slider*>(widget()); }

    // Answers the value interface so readers can read and set the slider; other interface types go
    // to the base class.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return QString::number(slider()->value());
        return QAccessibleWidget::text(t);
    }
    QVariant currentValue() const override { return slider()->value(); }
    // A value set by a screen reader moves the thumb as a key would.
    void setCurrentValue(const QVariant& value) override {
        // Ignored while the slider is disabled or hidden, so a reader cannot change a setting the
        // user cannot reach.
        if (slider()->isEnabled() && slider()->isVisible()) slider()->setValue(value.toInt());
    }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return 1; }
};

// A row of cells as one line of text: one character a cell, the cursor on the cursor cell.
class CellsRowAccess : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CellsRowAccess(PromptCellsRow* w) : QAccessibleWidget(w, QAccessible::EditableText) {}
    PromptCellsRow* row() const { return static_cast<PromptCellsRow*>(widget()); }

    // Hands out the text interface so readers can query characters and the cursor.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return row()->reading();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        return s;
    }

    // The row never has a selection: these calls report none and ignore requests to make one.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    // A negative cursor column is reported as 0: -1 reads as 0.
    int cursorPosition() const override { return std::max(0, row()->cursor_column()); }
    void setCursorPosition(int position) override { row()->moveCursorTo(position); }
    QString text(int start, int end) const override {
        return row()->reading().mid(start, end - start);
    }
    // Always the full row width, whatever reading() returns.
    int characterCount() const override { return PromptCellsRow::kColumns; }
    // Out-of-range offsets give an empty rectangle. Cell rectangles are mapped to screen
    // coordinates because readers work in global positions.
    QRect characterRect(int offset) const override {
        if (offset < 0 || offset >= PromptCellsRow::kColumns) return {};
        const QRect cell = row()->cell_rect(offset).toAlignedRect();
        return QRect(row()->mapToGlobal(cell.topLeft()), cell.size());
    }
    // Maps the screen point into the row and returns the first cell containing it, or -1 outside
    // every cell.
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint at = row()->mapFromGlobal(point);
        for (int c = 0; c < PromptCellsRow::kColumns; ++c)
            if (row()->cell_rect(c).contains(at)) return c;
        return -1;
    }
    void scrollToSubstring(int, int) override {}
    // No text attributes: the run is reported as empty at the offset itself.
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }
};

// A panel that holds controls: a pane, heard by the name it was given.
class Pane : public QAccessibleWidget {
public:
    explicit Pane(QWidget* w) : QAccessibleWidget(w, QAccessible::Pane) {}
};

// A status line: what it says is its name; what it is about, its description.
class StatusLine : public QAccessibleWidget {
public:
    // Name and value are the shown text, or the given name while the text is empty. The
    // description is always the given name.
    explicit StatusLine(QLabel* w) : QAccessibleWidget(w, QAccessible::StatusBar) {}
    QString text(QAccessible::Text t) const override {
        const QString shown = static_cast<QLabel*>(widget())->text();
        if (t == QAccessible::Name || t == QAccessible::Value)
            return shown.isEmpty() ? widget()->accessibleName() : shown;
        if (t == QAccessible::Description) return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

// Non-null only for a label that mark_page_tab linked to its button.
QWidget* tab_button_of(const QObject* label) {
    return qobject_cast<QWidget*>(label->property(kTabButton).value<QObject*>());
}

class PageTab : public QAccessibleWidget {
public:
    explicit PageTab(QWidget* w) : QAccessibleWidget(w, QAccessible::PageTab) {}

    // Only a linked label gets the selected state. With the button hidden and the label visible,
    // the label is selected, checked and visible; with the button shown, it is unselected and
    // invisible.
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.selectable = true;
        if (QWidget* button = tab_button_of(widget())) {
            // The label stands for its tab only while the button is away.
            const bool selected = !button->isVisible() && widget()->isVisible();
            s.selected = s.checked = selected;
            s.invisible = !selected;
        }
        return s;
    }
    // A linked label offers no actions, since pressing it has no effect; a tab button offers press
    // and focus.
    QStringList actionNames() const override {
        if (tab_button_of(widget())) return {};
        return {pressAction(), setFocusAction()};
    }
    void doAction(const QString& action) override {
        if (action == pressAction()) {
            // Clicks only an enabled push button; otherwise the press does nothing.
            if (auto* b = qobject_cast<QPushButton*>(widget()); b && b->isEnabled()) b->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// Tells readers that the selection moved when a tab button hides or shows.
class TabWatcher : public QObject {
public:
    // Parented to the button, so it is deleted with the button.
    TabWatcher(QWidget* button, QLabel* label) : QObject(button), label_(label) {}

protected:
    // On each show or hide of the button, and only while a reader is active, tells readers that
    // the label's selected, checked and invisible states changed. Returning false lets the event
    // through.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::Show && e->type() != QEvent::Hide) return false;
        if (!QAccessible::isActive()) return false;
        QAccessible::State changed;
        changed.selected = changed.checked = changed.invisible = true;
        QAccessibleStateChangeEvent event(label_, changed);
        QAccessible::updateAccessibility(&event);
        return false;
    }

private:
    QLabel* label_;
};

// The checks run in order and the first match wins. Class checks come before property checks, so a
// picture button or slider marked as a tab keeps its own interface. Editable combo boxes are left
// to Qt.
QAccessibleInterface* factory(const QString& class_name, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    if (!w) return nullptr;
    if (class_name == QLatin1String("QComboBox")) {
        auto* list = static_cast<QComboBox*>(w);
        return list->isEditable() ? nullptr : new NamedList(list);
    }
    if (auto* b = qobject_cast<PressButton*>(w)) return new PictureButton(b);
    if (auto* s = qobject_cast<Slider*>(w)) return new SliderAccess(s);
    if (auto* r = qobject_cast<PromptCellsRow*>(w)) return new CellsRowAccess(r);
    if (w->property(kIsTabButton).toBool() || tab_button_of(w)) return new PageTab(w);
    if (w->property(kIsStatusLine).toBool()) return new StatusLine(static_cast<QLabel*>(w));
    if (class_name == QLatin1String("QFrame") || qobject_cast<BackgroundPanel*>(w))
        return new Pane(w);
    // The program's own top-level windows (splash, keyboard) are windows, not fillers.
    if (w->isWindow() && class_name.startsWith(QLatin1String("qrv47::")) &&
        !qobject_cast<QDialog*>(w))
        return new QAccessibleWidget(w, QAccessible::Window);
    return nullptr;
}

}  // namespace

// The static flag makes later calls return at once, so the factory is installed a single time.
void install_accessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&factory);
}

void mark_page_tab(QWidget* button, QLabel* label) {
    button->setProperty(kIsTabButton, true);
    label->setProperty(kTabButton, QVariant::fromValue<QObject*>(button));
    // Dropping a cached interface whose role is not page tab makes Qt ask the factory again, which
    // now sees the properties.
    button->installEventFilter(new TabWatcher(button, label));
    // Naming them may already have made them heard as a button and a label.
    for (QWidget* w : {button, static_cast<QWidget*>(label)})
        if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
            i && i->role() != QAccessible::PageTab)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
}

// Same as for tabs: a cached interface of another role is dropped so the factory builds a status
// bar next time.
void mark_status_line(QLabel* label) {
    label->setProperty(kIsStatusLine, true);
    if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(label);
        i && i->role() != QAccessible::StatusBar)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
}

// NameChanged, because the name is the shown text. Nothing is sent while no reader is active.
void status_line_changed(QLabel* label) {
    if (!QAccessible::isActive()) return;
    QAccessibleEvent name(label, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
}

}  // namespace qrv47::ui
