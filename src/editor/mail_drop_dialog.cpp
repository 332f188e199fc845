// The "Personal and Mail Drop Status Control" dialog and the summary on the main window.
#include "editor/editor.h"
#include "image/addresses.h"
#include "image/mail_drop.h"

namespace qrv47::editor {

namespace {
// The personal memory list sits at index kMailDrops, one past the mail drops, in `cboMem`.
constexpr int kPersonalList = kMailDrops;  // cboMem 14
const char* const kHistoryMessage = "The total amount of history can not exceed 70!";
const char* const kMemoryMessage = "The total amount of memory can not exceed 27KB!";
// Rejects -1 and any index past the end of the list's entries.
bool valid(const ComboBox& list, int entry) {
    return entry >= 0 && entry < static_cast<int>(list.entries.size());
}
}  // namespace

// The summary has kMailDrops + 1 columns, because the loop bound is inclusive. A column whose
// summary_alert gives nothing keeps its old alert text.
void Editor::read_Alert() {
    for (int column = 0; column <= kMailDrops; ++column) {
        lblMemory[column].text = summary_memory(image, column);
        lblHistory[column].text = summary_history(image, column);
        if (const auto alert = summary_alert(image, column)) lblLength[column].text = *alert;
    }
}

void Editor::open_mail_drops() {
    if (busy()) return;
    // A new dialog: every list starts empty, so setting it from the image runs its handling,
    // limit checks included.
    for (auto& list : form6.cboMem) list.selected = -1;
    for (auto& list : form6.cboHis) list.selected = -1;
    for (auto& list : form6.cboMailAler) list.selected = -1;
    form6.cboPersonal.selected = -1;
    form6.open = true;
    // Each apply runs with `report` true, so a limit already broken in the image is reported when
    // the dialog opens.
    if (const auto e = personal_alert_entry(image)) form6.cboPersonal.selected = *e;
    for (int d = 0; d < kMailDrops; ++d)
        if (const auto e = mail_alert_entry(image, d)) form6.cboMailAler[d].selected = *e;
    for (int d = 0; d < kMailDrops; ++d)
        if (const auto e = history_entry(image, d)) apply_history(d, *e, true);
    // Set from the image after the history applies, replacing the total the last apply left.
    form6.pbTotal.value = history_total(image);
    for (int d = 0; d < kMailDrops; ++d)
        if (const auto e = mail_memory_entry(image, d)) apply_memory(d, *e, true);
    if (const auto e = personal_memory_entry(image)) apply_memory(kPersonalList, *e, true);
    // The memory total is likewise reset from the image after the memory applies.
    form6.pbMem.value = memory_total(image);
}

void Editor::md_select_personal_alert(int entry) {
    if (busy()) return;
    // Selections are ignored while the dialog is closed, or for an entry outside the list.
    if (!form6.open || !valid(form6.cboPersonal, entry)) return;
    form6.cboPersonal.selected = entry;
    // The image changes first, then the summary is re-read from it.
    write_personal_alert(image, entry);
    read_Alert();
}

void Editor::md_select_mail_alert(int drop, int entry) {
    if (busy()) return;
    if (!form6.open || !valid(form6.cboMailAler.at(drop), entry)) return;
    form6.cboMailAler[drop].selected = entry;
    write_mail_alert(image, drop, entry);
    read_Alert();
}

void Editor::md_select_history(int drop, int entry) {
    if (busy()) return;
    if (!form6.open || !valid(form6.cboHis.at(drop), entry)) return;
    apply_history(drop, entry, true);
}

void Editor::md_select_memory(int list, int entry) {
    if (busy()) return;
    if (!form6.open || !valid(form6.cboMem.at(list), entry)) return;
    apply_memory(list, entry, true);
}

void Editor::apply_history(int drop, int entry, bool report) {
    // `others` is the history held by the other drops. fit_history brings this entry down until
    // the total fits.
    const int others = history_of_others(image, drop);
    const int fitted = fit_history(entry, others);
    // The message reflects the entry asked for, while the fitted one is what gets stored.
    if (entry + 1 + others > kHistoryLimit && report) op_.message(kHistoryMessage, Icon::Error);
    form6.cboHis[drop].selected = fitted;
    // The image stores entry + 1: entry 0 stores 1, and entry 4 stores 5.
    image[addr::kMailDropHistory + drop] = static_cast<std::uint8_t>(fitted + 1);
    form6.pbTotal.value = fitted + 1 + others;
    read_Alert();
}

void Editor::apply_memory(int list, int entry, bool report) {
    const int others = memory_of_others(image, list);
    const bool personal = list == kPersonalList;
    const int fitted = personal ? fit_personal_memory(entry, others) : fit_mail_memory(entry, others);
    // When even the smallest entry does not fit, the message still shows: the limit is broken
    // by the other stores, and this one has been brought as low as it goes.
    const int size = personal ? 16 * entry + 48 : 8 * (entry + 1);
    if (size + others > kMemoryLimit && report) op_.message(kMemoryMessage, Icon::Error);
    form6.cboMem[list].selected = fitted;
    const int stored = personal ? 16 * fitted + 48 : 8 * (fitted + 1);
    // The personal store has one address, while each mail drop has its own at kMailDropMemory plus
    // its index.
    image[personal ? addr::kPersonalMemory : addr::kMailDropMemory + list] = static_cast<std::uint8_t>(stored);
    form6.pbMem.value = stored + others;
    read_Alert();
}

void Editor::close_mail_drops() { form6.open = false; }

}  // namespace qrv47::editor
