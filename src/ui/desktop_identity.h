#pragma once
// The name a desktop knows the window by.  Docks and task bars find the menu entry, and so
// the icon, by the Wayland app_id (the desktop file name) or by the X11 WM_CLASS (whose class
// Qt takes from the application name), which therefore both carry the desktop entry's id.

namespace qrv47::ui {

// The desktop entry's id, "internal.qrv47.Qrv47" (its file name without ".desktop").
const char* desktop_entry_id();
// Sets both names; call after the QApplication is made and before the first window shows.
void identify_to_desktop();

}  // namespace qrv47::ui
