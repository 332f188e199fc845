#pragma once
// Widgets bound to the view-model's controls.  A bound widget keeps no state of its own: the
// window forwards the operator's event to the view-model and then re-renders every widget
// from it, with the widgets' signals blocked.

#include <QObject>
#include <functional>
#include <vector>

#include "editor/editor.h"
#include "image/pc_text.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qrv47::ui {

// Runs one operator event against the view-model and re-renders (the main window).
class Forwarder {
public:
    virtual ~Forwarder() = default;
    virtual void forward(const std::function<void()>& event) = 0;
};

class Binder {
public:
    Binder(editor::Editor& ed, Forwarder& forwarder) : ed_(ed), fw_(forwarder) {}

    void label(QLabel* w, const editor::Label& c);
    void check(QCheckBox* w, const editor::CheckBox& c, std::function<void()> click);
    void combo(QComboBox* w, const editor::ComboBox& c, std::function<void(int)> choose);
    void text(QLineEdit* w, editor::TextRef box);
    // A button or panel: visibility, enabling and tooltip only.
    void control(QWidget* w, const editor::Control& c);
    void button(QWidget* w, const editor::Control& c, std::function<void()> click);
    void progress(QWidget* w, const editor::ProgressBar& c);
    // A widget of its own kind (the slider, the prompt grid): the page says how it renders.
    void custom(QWidget* w, std::function<void()> render) { add(w, std::move(render)); }
    Forwarder& forwarder() { return fw_; }

    void render();
    // The box the view-model has the focus in, if it is bound here.
    QLineEdit* text_widget(editor::TextRef box) const;

private:
    editor::Editor& ed_;
    Forwarder& fw_;
    void add(QWidget* w, std::function<void()> render);
    std::vector<std::pair<QWidget*, std::function<void()>>> renderers_;
    std::vector<std::pair<editor::TextRef, QLineEdit*>> texts_;
};

// Gives every named widget under `root` (and `root`) that has no accessible name the text
// it shows: a label its text, a frame its title, a window its title.
void name_for_accessibility(QWidget* root);

// The view-model's single-byte PC characters (code page 1252) as text, and back; typed or
// pasted text comes back only when every character is printable.
QString from_pc(const std::string& bytes);
PcText to_pc(const QString& text);

}  // namespace qrv47::ui
