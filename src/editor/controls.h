#pragma once
// What a control of the window shows, without any widget: the window renders these and
// forwards the operator's events to the view-model.

#include <cstdint>
#include <string>
#include <vector>

#include "common/operator.h"

namespace qrv47::editor {

inline Rgb grey(std::uint8_t g) {
    return {g, g, g};
}

struct Control {
    bool visible = true;
    bool enabled = true;
    std::string tooltip;
};

struct CheckBox : Control {
    std::string caption;
    bool checked = false;
};

struct ComboBox : Control {
    std::vector<std::string> entries;
    // -1: nothing selected, e.g. a stored code outside the list.
    int selected = -1;

    bool has_entry(int entry) const {
        return entry >= 0 && entry < static_cast<int>(entries.size());
    }
    // A programmatic selection; true when the shown entry changed, which runs the list's
    // change handler just as an operator's choice does.
    bool set_selection(int entry) {
        if (!has_entry(entry) || selected == entry) return false;
        selected = entry;
        return true;
    }
    // The operator's choice; true when the list takes it.  Every choice runs the handler,
    // even of the entry already shown.
    bool choose(int entry) {
        if (!enabled || !visible || !has_entry(entry)) return false;
        selected = entry;
        return true;
    }
    std::string text() const {
        return selected >= 0 && selected < static_cast<int>(entries.size()) ? entries[selected]
                                                                            : std::string();
    }
};

struct TextBox : Control {
    std::string text;
    // Typing stops at this many characters; 0 for no limit.
    int max_length = 0;
    // What a number box showed before it emptied itself for a new entry, while it has the
    // focus: an empty box still tells a screen reader the value it holds.
    std::string stored;
};

// A prompt editor: its font and width follow the prompt's font class and the language.
struct PromptBox : TextBox {
    bool bold = false;
    int width_spaces = 0;  // box width, as a count of spaces in the box's font
};

// A progress bar: values above the maximum show as full.
struct ProgressBar : Control {
    int maximum = 100;
    int value = 0;
};

struct Slider : Control {
    int minimum = 1;
    int maximum = 8;
    int value = 1;
};

struct Label : Control {
    std::string text;
    Rgb colour{};
};

}  // namespace qrv47::editor
