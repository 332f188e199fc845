#pragma once
// The operator seam as the window shows it: message boxes with the icon the view-model asks
// for, the standard file dialogs with the "*.tbl" filter, and the event pump that keeps the
// windows painted during a transfer.  Tests derive from it to answer without a screen.

#include <functional>
#include <string>
#include <vector>

#include "common/operator.h"
#include "station/cups_print.h"

class QWidget;

namespace qrv47::ui {

class QtOperator : public Operator {
public:
    // What the window does with the calls that concern it; set by the main window.
    struct Hooks {
        std::function<QWidget*()> parent;  // the window a box belongs to
        std::function<void()> pump;        // the link's own stepping (simulated board)
        std::function<void()> progress;    // the programming dialog's bar or line changed
        std::function<void(const std::string&, Rgb)> connection_status;
        std::function<void(bool)> pager_menu_enabled;
        std::function<void(bool)> connection_timer_enabled;
        std::function<void()> before_box;  // a box is about to show (the splash gives way)
        // What a "Verify Error!" box adds as its details: the differing fields.
        std::function<std::string()> verify_details;
        // A note for a status line: never a box, which would take a key meant for a pager.
        std::function<void(const std::string&)> note;
    };
    Hooks hooks;

    // What the operator was shown, kept for the production log of the pager being written.
    struct Shown {
        std::string text;
        bool question = false;
        bool answer = false;
    };
    void start_recording() {
        recorded.clear();
        last_status.clear();
    }
    std::vector<Shown> recorded;
    std::string last_status;  // the programming dialog's status line, last set

    void message(const std::string& text, Icon icon) override;
    bool ask_yes_no(const std::string& text, Icon icon) override;
    SaveChoice ask_save_changes(const std::string& text) override;
    std::optional<std::string> choose_open_file(const FileDialogRequest& request) override;
    std::optional<std::string> choose_save_file(const FileDialogRequest& request) override;
    // The desktop's print dialog (Qt Print Support, which lists CUPS's queues): the queue
    // chosen, with the copies and pages; nullopt when cancelled or when there is no printer
    // (said).
    virtual std::optional<station::PrintChoice> choose_printer();
    void pump_events() override;
    void progress_setup(int maximum, Rgb bar_colour) override;
    void progress_value(int value) override;
    void transfer_status(const std::string& text) override;
    void status_note(const std::string& text, Icon icon) override;
    void connection_status(const std::string& text, Rgb colour) override;
    void pager_menu_enabled(bool enabled) override;
    void connection_timer_enabled(bool enabled) override;

protected:
    QWidget* parent_window() const;
    // The boxes themselves; tests answer here without a screen.  `details`: text the
    // operator can open and copy below the message.
    virtual void show_message(const std::string& text, Icon icon, const std::string& details = {});
    virtual bool show_question(const std::string& text, Icon icon);
    virtual SaveChoice show_save_question(const std::string& text);
};

}  // namespace qrv47::ui
