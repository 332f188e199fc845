#pragma once
// What a screen reader is told about the window's own kinds of control.  Qt describes its
// standard widgets itself; the interfaces here cover the rest and mend what would be heard
// wrongly:
// - drop-down lists keep the name they were given (with its context, "Capcode 5 display")
//   and tell their entry as their value and description, where Qt on Linux would name a
//   list by its entry;
// - the picture buttons are push buttons with a press action;
// - the contrast slider is a slider with its value, minimum and maximum;
// - a Russian prompt row is a line of editable text read in Cyrillic, with its cursor;
// - the background, the page panels and plain frames are panes, not frames (which readers
//   take for windows) or fillers; the program's own top-level windows are windows;
// - the tab buttons and the labels under them are page tabs, the selected one marked so;
// - a status line is a status bar named by what it says.

class QLabel;
class QWidget;

namespace qrv47::ui {

// Installs the interfaces; once is enough, later calls do nothing.  Needs the application.
void install_accessibility();

// The tab button and the label that shows in its place while its page is selected: both are
// heard as the one page tab, selected while the button is hidden.
void mark_page_tab(QWidget* button, QLabel* label);

// A label that tells a state (the programmer board's): heard as a status bar whose name is the
// text it shows, with the name it was given ("Programmer board status") as its description.
// Call status_line_changed() after each new text.
void mark_status_line(QLabel* label);
void status_line_changed(QLabel* label);

}  // namespace qrv47::ui
