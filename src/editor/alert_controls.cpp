// Alert tone, pager menu, lock-out and out-of-service times, battery gauge, contrast slider and
// the auto-increase options.
#include <algorithm>

#include "editor/editor.h"
#include "image/addresses.h"
#include "image/alert_settings.h"

namespace qrv47::editor {

// set_tone has no busy() check, unlike select_tone, so the change handler can run mid-transfer; it
// writes the image only when set_selection reports true.
void Editor::set_tone(int entry) {
    if (cboTone.set_selection(entry)) on_tone_changed();
}
void Editor::select_tone(int entry) {
    if (busy()) return;
    if (cboTone.choose(entry)) on_tone_changed();
}
// The stored byte is the tone_code of the chosen entry, not the entry index itself.
void Editor::on_tone_changed() { image[addr::kAlertTone] = tone_code(cboTone.selected); }

// The tone list is shown only while the first menu checkbox is checked.
void Editor::refresh_tone_visibility() { cboTone.visible = chkMenu[0].checked; }

// chkMenu.at throws on an out-of-range item. After the toggle, the removed set is rebuilt from
// every checkbox, so the image always holds all boxes, not only the one clicked.
void Editor::click_menu(int item) {
    if (busy()) return;
    CheckBox& box = chkMenu.at(item);
    if (!box.enabled) return;
    box.checked = !box.checked;
    MenuRemoved removed;
    for (int i = 0; i < kMenuItems; ++i) removed[i] = chkMenu[i].checked;
    write_menu(image, removed);
    refresh_tone_visibility();
}

void Editor::read_menu() {
    // Set without the change handler: the list is read, not rebuilt.
    const MenuRemoved removed = read_menu_items(image);
    for (int i = 0; i < kMenuItems; ++i) chkMenu[i].checked = removed[i];
    // After a load, the tone list's visibility follows the first checkbox just as it does after a
    // click.
    refresh_tone_visibility();
}

void Editor::set_lockout(int entry) {
    if (cboSLC.set_selection(entry)) on_lockout_changed();
}
void Editor::select_lockout(int entry) {
    if (busy()) return;
    if (cboSLC.choose(entry)) on_lockout_changed();
}
void Editor::on_lockout_changed() { write_lockout(image, cboSLC.selected); }

void Editor::set_out_of_service(int entry) {
    if (cboORC.set_selection(entry)) on_out_of_service_changed();
}
void Editor::select_out_of_service(int entry) {
    if (busy()) return;
    if (cboORC.choose(entry)) on_out_of_service_changed();
}
void Editor::on_out_of_service_changed() { write_out_of_service(image, cboORC.selected); }

void Editor::set_battery(int level, int entry) {
    if (cboBatLev.at(level).set_selection(entry)) on_battery_changed(level);
}
void Editor::select_battery(int level, int entry) {
    if (busy()) return;
    if (cboBatLev.at(level).choose(entry)) on_battery_changed(level);
}
// The level is written before the order check, so a level out of order still ends up in the image.
void Editor::on_battery_changed(int level) {
    write_battery_level(image, level, cboBatLev[level].selected);
    // Only a warning: the chosen level stays written.
    if (!battery_levels_in_order(image))
        op_.message("Waring ! You must let ( Level-High > Level-Med > Level-Low ).", Icon::Error);
}

// A level whose stored byte battery_entry cannot map keeps its current selection. set_battery runs
// the handler for the others, which can raise the order warning during a read.
void Editor::read_BatLev() {
    for (int level = 0; level < kBatteryLevels; ++level)
        if (const auto e = battery_entry(image[kBatteryLow + level])) set_battery(level, *e);
}

void Editor::set_slider(int value) {
    // Like an assignment to the slider's value: clamped to its range, and the change handler
    // runs even when the value stays, so the image always holds what the slider shows.
    Slider1.value = std::clamp(value, Slider1.minimum, Slider1.maximum);
    on_slider_changed();
}

// Unlike set_slider, this returns without touching the image when the clamped value equals the
// current one. For example, a value above maximum while the slider already sits at maximum writes
// nothing.
void Editor::move_slider(int value) {
    if (busy()) return;
    if (!Slider1.enabled || !Slider1.visible) return;
    if (value < Slider1.minimum) value = Slider1.minimum;
    if (value > Slider1.maximum) value = Slider1.maximum;
    if (Slider1.value == value) return;
    Slider1.value = value;
    on_slider_changed();
}

void Editor::on_slider_changed() {
    const int v = Slider1.value;
    image[addr::kContrast] = static_cast<std::uint8_t>(v);
    lblValue.text = std::to_string(v);
    lblContrast.colour = grey(contrast_grey_on_move(v));
    // SliderChanged is only ever set here, never cleared, so it stays true even after the slider
    // returns to PagerSliderValue.
    if (v != state.PagerSliderValue) state.SliderChanged = true;
}

void Editor::click_auto_increase(int which) {
    if (busy()) return;
    // which == 1 selects optAuto1; any other value selects optAuto2.
    CheckBox& box = which == 1 ? optAuto1 : optAuto2;
    if (!box.enabled) return;
    box.checked = !box.checked;
    (which == 1 ? state.AutoIncrease1 : state.AutoIncrease2) = box.checked;
}

}  // namespace qrv47::editor
