#pragma once
// The operator seam: everything the program asks of the person at the keyboard.
//
// The window implements it with real message boxes, file dialogs and a progress bar;
// the command-line tool prints and reads a terminal; tests script it.  Core code never
// shows anything itself: it calls these.

#include <cstdint>
#include <optional>
#include <string>

namespace qrv47 {

enum class Icon { None, Information, Warning, Error, Question };

// Colours as the window paints them.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    friend bool operator!=(Rgb a, Rgb b) { return !(a == b); }
};
// The platform's highlight colour, used for the write progress bar.  The window maps it to
// its palette; everyone else may treat it as a plain value.
inline constexpr Rgb kHighlightColour{0, 120, 215};
inline constexpr Rgb kPurple{128, 0, 128};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlack{0, 0, 0};

// The answer to "Save changes to FILE?".
enum class SaveChoice { Save, Discard, Cancel };

struct FileDialogRequest {
    // Empty: the front end's own choice (the user's documents folder).
    std::string initial_folder;
    std::string filter_name = "Table files (*.tbl)";
    std::string pattern = "*.tbl";
    // What the dialog is for ("Save the labels of job ward-7"); empty: Open or Save As.
    std::string title = {};
    // A save's name to start from ("ward-7-labels.pdf"), in the initial folder.
    std::string suggested_name = {};
};

class Operator {
public:
    virtual ~Operator() = default;

    // A modal message with one OK button.
    virtual void message(const std::string& text, Icon icon) = 0;
    // A modal question with Yes and No; true means Yes.
    virtual bool ask_yes_no(const std::string& text, Icon icon) = 0;
    // Before unsaved changes are discarded: Save, Discard or Cancel.  Whoever cannot ask
    // keeps the changes.
    virtual SaveChoice ask_save_changes(const std::string& text) {
        (void)text;
        return SaveChoice::Cancel;
    }
    // Standard file dialogs; nullopt when the operator cancels.
    virtual std::optional<std::string> choose_open_file(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> choose_save_file(const FileDialogRequest& request) = 0;

    // Lets pending window events run (repaint, timers, clicks) during a wait.
    virtual void pump_events() {}

    // The programming dialog's progress bar and status line.
    virtual void progress_setup(int maximum, Rgb bar_colour) { (void)maximum, (void)bar_colour; }
    virtual void progress_value(int value) { (void)value; }
    virtual void transfer_status(const std::string& text) { (void)text; }
    // A message shown in the programming dialog's status line instead of a box (a quiet
    // batch's "Verify Success!"): said nowhere else, but kept where messages are kept.
    virtual void status_note(const std::string& text, Icon icon) { (void)text, (void)icon; }

    // The main window's connection line, "Pager" menu and connection timer (USB build).
    virtual void connection_status(const std::string& text, Rgb colour) {
        (void)text, (void)colour;
    }
    virtual void pager_menu_enabled(bool enabled) { (void)enabled; }
    virtual void connection_timer_enabled(bool enabled) { (void)enabled; }
};

}  // namespace qrv47
