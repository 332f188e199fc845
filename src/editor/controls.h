#pragma once
// What a control of the window shows, without any widget: the window renders these and
// forwards the operator's events to the view-model.

#include <string>
#include <vector>

#include "common/operator.h"

namespace qrv47::editor {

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
    std::string text() const {
        return selected >= 0 && selected < static_cast<int>(entries.size()) ? entries[selected]
                                                                             : std::string();
    }
};

struct TextBox : Control {
    std::string text;
};

struct Label : Control {
    std::string text;
    Rgb colour{};
};

}  // namespace qrv47::editor
