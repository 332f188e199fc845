#pragma once
// The programming dialog (the "Pager Program" window) as data, and the operator that routes a
// transfer's progress into it.

#include <functional>
#include <string>

#include "common/operator.h"
#include "editor/controls.h"

namespace qrv47::editor {

inline constexpr Rgb kFailureColour = kRed;
inline constexpr Rgb kSuccessColour{0, 128, 0};
inline constexpr const char* kConfirmEachCaption = "confirm each good pager";

struct ProgrammingDialog {
    bool open = false;
    Label Label2;  // "Pager Program"
    Label Label1;  // status: "Writing Now......." ...; a failure in red until the next pager
    ProgressBar PB1;
    Rgb bar_colour{};
    // Batch mode only: the capcodes the next pager receives, the tally, and whether a good
    // pager is confirmed with a message box (unticked: in the status line, in green).
    Label lblAuto1, lblAuto2;
    Label lblTally;
    CheckBox chkConfirm;
    Control cmdWrite, cmdExit;
    bool batch = false;
    int written = 0;
    int failed = 0;
    // The batch stopped itself (a capcode clash, its bookkeeping failed); the front end
    // closes the dialog.
    bool stopped = false;
};

// "Written: 3   Failed: 1".
std::string tally_text(const ProgrammingDialog& dialog);

// Shows a transfer's progress and status in the dialog and passes everything else (and the
// progress too, for a terminal's bar) on to the window's operator.  While the dialog is open,
// every message but a success reports a failure: it carries the error icon, however the link
// worded it, and stays in the status line in red.  In a batch whose good pagers are not
// confirmed, "Verify Success!" goes to the status line instead of a box.
class DialogOperator : public Operator {
public:
    DialogOperator(Operator& window, ProgrammingDialog& dialog)
        : window_(window), dialog_(dialog) {}

    // Set by the editor while a Write's transfer runs: told the first failure the transfer
    // reports, before its box shows ("Write error!", or the port's own reason before it), so
    // the pager's books are kept first even where the link itself reports it.
    std::function<void(const std::string&)> before_closing_failure;

    void message(const std::string& text, Icon icon) override;
    // A question declined while the dialog is open stops that pager: its first line stays in
    // the status line in red, as a failure's does.
    bool ask_yes_no(const std::string& text, Icon icon) override;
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
        dialog_.Label1.colour = Rgb{};
        window_.transfer_status(text);
    }
    void status_note(const std::string& text, Icon icon) override {
        window_.status_note(text, icon);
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
