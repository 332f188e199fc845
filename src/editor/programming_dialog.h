#pragma once
// The programming dialog (the "Pager Program" window) as data, and the operator that routes a
// transfer's progress into it.

#include <string>

#include "common/operator.h"
#include "editor/controls.h"

namespace qrv47::editor {

struct ProgrammingDialog {
    bool open = false;
    Label Label2;  // "Pager Program"
    Label Label1;  // status: "Writing Now......." ...
    ProgressBar PB1;
    Rgb bar_colour{};
    Label lblAuto1, lblAuto2;
    Control cmdWrite, cmdExit;
};

// Shows a transfer's progress and status in the dialog and passes everything else (and the
// progress too, for a terminal's bar) on to the window's operator.
class DialogOperator : public Operator {
public:
    DialogOperator(Operator& window, ProgrammingDialog& dialog) : window_(window), dialog_(dialog) {}

    void message(const std::string& text, Icon icon) override { window_.message(text, icon); }
    bool ask_yes_no(const std::string& text, Icon icon) override {
        return window_.ask_yes_no(text, icon);
    }
    std::optional<std::string> choose_open_file(const FileDialogRequest& r) override {
        return window_.choose_open_file(r);
    }
    std::optional<std::string> choose_save_file(const FileDialogRequest& r) override {
        return window_.choose_save_file(r);
    }
    void pump_events() override { window_.pump_events(); }
    void progress_setup(int maximum, Rgb colour) override {
        dialog_.PB1.maximum = maximum;
        dialog_.bar_colour = colour;
        window_.progress_setup(maximum, colour);
    }
    void progress_value(int value) override {
        dialog_.PB1.value = value;
        window_.progress_value(value);
    }
    void transfer_status(const std::string& text) override {
        dialog_.Label1.text = text;
        window_.transfer_status(text);
    }
    void connection_status(const std::string& text, Rgb colour) override {
        window_.connection_status(text, colour);
    }
    void pager_menu_enabled(bool enabled) override { window_.pager_menu_enabled(enabled); }
    void connection_timer_enabled(bool enabled) override {
        window_.connection_timer_enabled(enabled);
    }

private:
    Operator& window_;
    ProgrammingDialog& dialog_;
};

}  // namespace qrv47::editor
