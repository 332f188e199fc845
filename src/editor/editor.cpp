#include "editor/editor.h"
#include "editor/field_edit.h"

#include <algorithm>

#include "common/text_check.h"
#include "editor/numeric_text.h"
#include "editor/product_texts.h"
#include "image/addresses.h"
#include "image/alert_settings.h"
#include "image/capcode.h"
#include "image/frequency.h"
#include "image/function_bits.h"

namespace qrv47::editor {

namespace {

std::vector<std::string> to_strings(const std::vector<std::string_view>& v) {
    return {v.begin(), v.end()};
}

// Baud timing bytes written with each baud code (entries "2400 bps", " 512 bps", "1200 bps").
struct BaudTiming {
    std::uint8_t t372, t373;
};
constexpr BaudTiming kBaudTiming[] = {{5, 31}, {1, 7}, {2, 17}};

constexpr int kChkRdDelete = 3;
constexpr int kChkRdPagerOff = 21;
constexpr int kChkPushKeyLamp = 17;
constexpr int kChkDiscardError = 18;
constexpr int kChkDirectShowLamp = 20;
constexpr int kChkFirstCapcodeEnable = 10;
constexpr int kCboPagingDisplayMode = 3;

const char* const kNotes[] = {
    " Note:Capcode #2 will be disable", " Note:Capcode #3 will be disable",
    " Note:Capcode #4 will be disable", " Note:Capcode #1 will be disable"};

}  // namespace

Editor::Editor(Operator& op, Config config)
    : op_(op), config_(std::move(config)), tables_(default_tables()) {
    state.program_folder = config_.program_folder;
    for (const FieldDef& f : field_table()) {
        if (f.control == "chkCtl") {
            chkCtl[f.index].caption = std::string(f.caption);
        } else if (f.control == "cboCtl") {
            cboCtl[f.index].entries = to_strings(f.entries);
        } else if (f.control == "cboDft") {
            cboDft.entries = to_strings(f.entries);
        } else if (f.control == "cboLogo") {
            cboLogo.entries = to_strings(f.entries);
        } else if (f.control == "cboLng") {
            cboLng.entries = to_strings(f.entries);
        } else if (f.control == "cboType" && f.name.rfind("capcode5", 0) == 0) {
            cboType[0].entries = to_strings(f.entries);
        } else if (f.control == "cboType" && f.name.rfind("capcode6", 0) == 0) {
            cboType[1].entries = to_strings(f.entries);
        }
    }
    chkCtl[1].tooltip = "Enable : 2000words   Disable:300 words";
    static const char* ordinals[] = {"1st", "2nd", "3rd", "4th", "5th", "6th"};
    for (int i = 0; i < 6; ++i) {
        txtAddr[i].tooltip = std::string("Please input ") + ordinals[i] +
                             " Capcode( 7 Dec digits between 8 and 2097151 )";
        chkCtl[kChkFirstCapcodeEnable + i].tooltip =
            std::string("Enable or disable the ") + ordinals[i] + " Capcode( address )";
    }
    txtPass.tooltip = "The password may be required for writed or manual writed.";
    for (int i = 0; i < 2; ++i) lblCHANNEL[i].tooltip = "Channel spacing for Frequency.";
    for (int g = 0; g < 4; ++g) {
        EnToolTip[g].text = kNotes[g];
        EnToolTip[g].visible = false;
        tlblFunEn[g].tooltip = "Function Bit( A B C D ) Enable Control: V=Enable,  - =Disable";
        tlblPri[g].tooltip =
            "Function Bit( A B C D ) Priority Alert Control:  V=Enable,  - =Disable";
        tlblDisp[g].tooltip =
            "Function Bit( A B C D ) Message Display:  N=standard Numeric,  P=PRC Numeric,  "
            "A=Alpha-numeric,  I= Ideo-graphic";
        tlblType[g].tooltip =
            "Function Bit( A B C D ) Message Type:  P = Personal,  1 = Mail Drop 1 ...... 5 = "
            "Mail Drop 5";
    }
    for (int j = 0; j < 4; ++j) {
        for (const char* name : display_names()) form5.cboDisp[j].entries.emplace_back(name);
        for (const std::string& name : type_names()) form5.cboType[j].entries.push_back(name);
    }
    caption =
        std::string(config_.link == LinkType::Usb ? "Morvane USB " : "Morvane ") + kVersionString;
    set_up_settings_controls();
}

void Editor::set_up_settings_controls() {
    for (int i = 0; i < kPromptCount; ++i) lblPrompt[i].text = prompts()[i].label;
    cboTone.entries = {"Tone 1", "Tone 2", "Tone 3", "Tone 4", "Vibration"};
    static const char* menu[] = {"Set Alert Disable", "Pager Off Disable", "Auto Sleep Disable",
                                 "Set Alarm Disable", "Set Time Disable",  "Set Scroll Disable",
                                 "Zoom In Disable"};
    for (int i = 0; i < 7; ++i) chkMenu[i].caption = menu[i];
    cboSLC.entries = {"disable",     "30 seconds",  "60 seconds",
                      "120 seconds", "175 seconds", "240 seconds"};
    cboSLC.tooltip =
        "The pager ignores duplicate transmissions that occur within the selected time period.";
    cboORC.entries = {"Disable", "1 min", "2 min", "5 min", "10 min"};
    cboORC.tooltip =
        "When out of range for the time selected, the Out-of-Range indicator displays on the pager "
        "LCD and an alerts is generated.";
    for (auto& list : cboBatLev)
        list.entries = {"1.58V", "1.53V", "1.48V", "1.43V", "1.39V", "1.34V", "1.29V",
                        "1.24V", "1.19V", "1.14V", "1.09V", "1.05V", "1.00V"};
    chkCtl[6].tooltip = "The pager emits an alert when it enters a low-battery contion.";
    Slider1.tooltip = "Screen contrast level.";
    lblContrast.text = "Screen";
    optAuto1.caption = "1st Capcode Auto Increase";
    optAuto1.tooltip = "1st capcode always increments by one after writed";
    optAuto2.caption = "2nd Capcode Auto Increase";
    optAuto2.tooltip = "2nd capcode always increments by one after writed";

    for (int d = 0; d < kMailDrops; ++d) {
        form6.cboMem[d].entries = {"0.5KB", "1.0KB", "1.5KB", "2.0KB", "2.5KB", "3.0KB"};
        for (int h = 0; h < kHistoryEntries; ++h)
            form6.cboHis[d].entries.push_back(std::to_string(h));
        form6.cboMailAler[d].entries = {"Disable", "Beep", "1 sec", "16 sec"};
    }
    for (int kb = 3; kb <= 15; ++kb)
        form6.cboMem[kMailDrops].entries.push_back(std::to_string(kb) + "KB");
    form6.cboPersonal.entries = {"2 sec", "8 sec", "16 sec", "32 sec", "continuos"};
    form6.pbMem.maximum = kMemoryLimit;
    form6.pbTotal.maximum = kHistoryLimit;
}

void Editor::start_up() {
    image = assemble_default_image(tables_);
    state.FrequencyErrorFlag = false;
    // Band 0 with no remembered VHF frequency yet: the frequency check only redisplays the
    // default image's frequency; the band's baud rate is written and everything is bound.
    select_band(static_cast<int>(BandIndex::Vhf));
    state.LastVhfFrequency = "1530000";
    // The default power-up logo, centred in its box and committed.
    show_start_up_logo();
    state.SliderChanged = false;
    state.current_file = state.program_folder + "/default.tbl";
    mark_saved();
}

TextBox& Editor::text_box(TextRef box) {
    switch (box.kind) {
        case TextRef::Freq:
            return txtFreq;
        case TextRef::Addr:
            return txtAddr.at(box.index);
        case TextRef::Pass:
            return txtPass;
        case TextRef::Prompt:
            return txtPrompt.at(box.index);
    }
    return txtFreq;
}

// ---- Binding ------------------------------------------------------------------------------

void Editor::init_ctl() {
    // 1. Capcodes.
    read_capcode();
    // 2. Every tagged check box and list, in control order.
    bind_tagged_controls();
    // 3. The RD key boxes follow "Push Key Lamp On Enable".
    chkCtl[kChkRdDelete].visible = chkCtl[kChkPushKeyLamp].checked;
    chkCtl[kChkRdPagerOff].visible = chkCtl[kChkPushKeyLamp].checked;
    // 4. Sequential lock-out.  5. Out-of-service time.
    set_lockout(lockout_entry(image));
    set_out_of_service(out_of_service_entry(image));
    // 6. Logo font: codes without an entry leave the list where it was.
    static const int logo_entries[16] = {0, 0, 1, -1, -1, 2, 3, -1, 4, -1, -1, -1, -1, -1, -1, -1};
    if (const int e = logo_entries[read_field(image, addr::kLogoLanguage, 0, 4)]; e >= 0)
        set_logo_font(e);
    // 7. Prompt language, without loading that language's prompts over the image's own.
    static const int language_entries[16] = {0, -1, -1, 4,  -1, 1,  2,  -1,
                                             3, -1, -1, -1, -1, -1, -1, -1};
    state.SuppressDefaults = true;
    if (const int e = language_entries[read_field(image, addr::kPromptLanguage, 0, 4)]; e >= 0)
        set_language(e);
    state.SuppressDefaults = false;
    // 8. Prompt editor limits.
    Set_PromptEd_Width();
    // 9. Screen contrast, as last loaded.
    state.PagerSliderValue = image[addr::kContrast];
    set_slider(image[addr::kContrast]);
    lblContrast.colour = grey(contrast_grey_on_display(image[addr::kContrast]));
    lblValue.text = std::to_string(image[addr::kContrast]);
    // 10. Message types of capcodes 5 and 6.
    for (int i = 0; i < 2; ++i) {
        const std::uint8_t code = image[addr::kTypeCapcode56 + i];
        const int entry = type_entry_of_code(code);
        // A code outside the list (1, 2, 17-254) selects nothing and is kept as stored.
        const bool listed = code == 0 || code == 255 || (code >= 3 && code <= 16);
        if (listed)
            set_type(i, entry);
        else
            cboType[i].selected = -1;
    }
    // 11. Alert tone.
    set_tone(tone_entry(image[addr::kAlertTone]));
    // 12. Refresh the composite displays.
    read_freq();
    read_prompt();
    read_Disp();
    read_Type();
    read_FunEn();
    read_Pri();
    read_pass();
    read_BatLev();
    read_Alert();
    read_menu();
    // Notes follow the loaded function enables too, so a load never shows stale warnings.
    for (int g = 0; g < kGroups; ++g) refresh_note(g);
}

void Editor::bind_tagged_controls() {
    for (const FieldDef& f : field_table()) {
        if (!f.is_tagged() || f.kind == FieldKind::Lng) continue;
        const int v = read_bit_field(image, f);
        switch (f.kind) {
            case FieldKind::Chk:
                set_check(f.index, v == 1);
                break;
            case FieldKind::ChkN:
                set_check(f.index, v == 0);
                break;
            case FieldKind::Cbo:
                set_combo(f.index, v);
                break;
            case FieldKind::CboBaud:
                set_combo(f.index, v - 1);
                break;
            default:
                break;
        }
    }
}

void Editor::read_capcode() {
    for (int slot = 0; slot < kCapcodeSlots; ++slot)
        txtAddr[slot].text = format_capcode(read_capcode_value(image, slot));
}

void Editor::read_freq() {
    txtFreq.text = stored_frequency_text(image);
    read_pll();
}

void Editor::read_pll() {
    lblMUTL.text = std::to_string(state.BandMultiplier);
    lblPLLR.text = hex_word(image, addr::kPllR);
    if (const auto spacing = decode_spacing(image[addr::kSpacingCode]))
        state.ChannelSpacing = *spacing;
    lblPLLN.text = hex_word(image, addr::kPllN);
    for (auto& l : lblCHANNEL) l.text = format_spacing(state.ChannelSpacing);
}

void Editor::read_pass() {
    txtPass.text = access_code_text(image);
}

void Editor::read_FunEn() {
    for (int g = 0; g < kGroups; ++g) tlblFunEn[g].text = enable_summary(image, g);
}
void Editor::read_Pri() {
    for (int g = 0; g < kGroups; ++g) tlblPri[g].text = priority_summary(image, g);
}
void Editor::read_Disp() {
    correct_display_codes(image);
    for (int g = 0; g < kGroups; ++g) tlblDisp[g].text = display_summary(image, g);
}
void Editor::read_Type() {
    for (int g = 0; g < kGroups; ++g) tlblType[g].text = type_summary(image, g);
}

void Editor::refresh_note(int group) {
    const bool none = group_has_no_function(image, group);
    const int capcode = capcode_of_group(group);
    EnToolTip[group].visible = none && picFunBit[capcode - 1].visible;
}

// ---- Tagged check boxes and lists -----------------------------------------------------------

void Editor::set_check(int index, bool checked) {
    if (chkCtl.at(index).checked == checked) return;
    chkCtl[index].checked = checked;
    on_check_changed(index);
}

void Editor::click_check(int index) {
    if (busy()) return;
    if (!chkCtl.at(index).enabled || !chkCtl[index].visible) return;
    chkCtl[index].checked = !chkCtl[index].checked;
    on_check_changed(index);
}

void Editor::set_combo(int index, int entry) {
    ComboBox& c = cboCtl.at(index);
    // A stored value outside the list shows no entry and is left in the image as it is.
    if (!c.has_entry(entry))
        c.selected = -1;
    else if (c.set_selection(entry))
        on_combo_changed(index);
}

void Editor::select_combo(int index, int entry) {
    if (busy()) return;
    if (cboCtl.at(index).choose(entry)) on_combo_changed(index);
}

void Editor::write_tagged(const FieldDef& field, int value) {
    // Values come from the control itself and always fit their field; a refusal here would be
    // a fault in the field table, so it is reported rather than ignored.
    const Status s =
        write_field(image, field.address, field.bit, static_cast<std::uint8_t>(value), field.width);
    if (!s)
        op_.message("Internal error writing " + std::string(field.name) + ": " + s.message(),
                    Icon::Error);
}

void Editor::on_check_changed(int index) {
    const FieldDef* f = find_control("chkCtl", index);
    if (f) {
        const bool checked = chkCtl[index].checked;
        write_tagged(*f, f->kind == FieldKind::ChkN ? (checked ? 0 : 1) : (checked ? 1 : 0));
    }
    const bool checked = chkCtl[index].checked;
    if (index == kChkPushKeyLamp) {
        chkCtl[kChkRdDelete].visible = checked;
        chkCtl[kChkRdPagerOff].visible = checked;
        image[addr::kPushKeyLamp] = checked ? 16 : 32;
    } else if (index == kChkDiscardError) {
        image[addr::kDiscardErrorTiming] = checked ? 31 : 24;
        (void)write_field(image, addr::kBaudCode, 2, checked ? 1 : 3, 2);
    } else if (index >= kChkFirstCapcodeEnable && index <= kChkFirstCapcodeEnable + 3) {
        refresh_note(group_of_capcode(index - kChkFirstCapcodeEnable + 1));
    }
}

void Editor::on_combo_changed(int index) {
    const FieldDef* f = find_control("cboCtl", index);
    const int entry = cboCtl[index].selected;
    if (f && entry >= 0) {
        if (f->kind == FieldKind::CboBaud) {
            write_tagged(*f, entry + 1);
            image[addr::kBaudTiming] = kBaudTiming[entry].t372;
            image[addr::kBaudTiming + 1] = kBaudTiming[entry].t373;
        } else {
            write_tagged(*f, entry);
        }
    }
    if (index == kCboPagingDisplayMode) chkCtl[kChkDirectShowLamp].visible = entry != 0;
}

// ---- Message types of capcodes 5 and 6 -------------------------------------------------------

void Editor::set_type(int element, int entry) {
    ComboBox& c = cboType.at(element);
    if (!c.has_entry(entry))
        c.selected = -1;
    else if (c.set_selection(entry))
        on_type_changed(element);
}

void Editor::select_type(int element, int entry) {
    if (busy()) return;
    if (cboType.at(element).choose(entry)) on_type_changed(element);
}

void Editor::on_type_changed(int element) {
    image[addr::kTypeCapcode56 + element] = type_code_of_entry(cboType[element].selected);
}

// ---- Focus and keys ----------------------------------------------------------------------------

void Editor::focus(TextRef box) {
    if (busy()) return;
    if (focus_ && *focus_ == box) return;
    const TextBox& target = text_box(box);
    if (!target.enabled || !target.visible) return;
    if (focus_) {
        const TextRef leaving = *focus_;
        focus_.reset();
        on_focus_lost(leaving);
        // A refused entry keeps the focus where it was.
        if (focus_) return;
    }
    focus_ = box;
    on_focus_gained(box);
}

void Editor::focus_background() {
    if (busy()) return;
    if (!focus_) return;
    const TextRef leaving = *focus_;
    focus_.reset();
    entry_typed_ = false;
    on_focus_lost(leaving);
}

void Editor::on_focus_gained(TextRef box) {
    entry_typed_ = false;
    // Prompt boxes keep their text for editing and become the current prompt; the number
    // boxes start empty so a new value is typed from scratch.
    if (box.kind == TextRef::Prompt) {
        current_prompt = box.index;
    } else {
        TextBox& b = text_box(box);
        b.stored = b.text;
        b.text.clear();
    }
}

void Editor::on_focus_lost(TextRef box) {
    text_box(box).stored.clear();
    switch (box.kind) {
        case TextRef::Freq:
            freq_focus_lost();
            break;
        case TextRef::Addr:
            capcode_focus_lost(box.index);
            break;
        case TextRef::Pass:
            read_pass();
            break;
        case TextRef::Prompt:
            prompt_focus_lost(box.index);
            break;
    }
}

bool Editor::key_pressed(TextRef box, int key) {
    if (busy()) return true;
    if (box.kind == TextRef::Freq) state.FrequencyErrorFlag = false;
    if (key == kKeyEnter) {
        focus_background();
        return true;
    }
    entry_typed_ = true;
    return false;
}

void Editor::key_released(TextRef box, int key) {
    if (busy()) return;
    (void)key;
    // The release of a key that moved the focus away (Enter) belongs to the background.
    if (!focus_ || *focus_ != box) return;
    if (box.kind == TextRef::Freq) {
        const std::string& t = txtFreq.text;
        if (!t.empty() && !frequency_being_typed(t)) {
            op_.message(kNotDecimal, Icon::Warning);
            read_freq();
            return_focus(box);
        }
    } else if (box.kind == TextRef::Pass) {
        pass_key_released();
    }
}

void Editor::type_text(TextRef box, const std::string& text) {
    if (busy()) return;
    // Text is typed as characters, never as the keys a control stands for: a CR in it would
    // be Enter and drop the rest.  (The text may be UTF-8 or single-byte PC characters; C0
    // and DEL are controls in both, and no UTF-8 sequence holds one, so the check finds it.)
    if (std::any_of(text.begin(), text.end(), is_control_byte)) {
        op_.message(refused_text_message("the text", text, *text_fault(text)), Icon::Warning);
        return;
    }
    focus(box);
    if (!focus_ || *focus_ != box) return;  // another box refused to let go
    // The box's first refusal ends the typing: the rest would be typed over the value the box
    // went back to, each character refused again.
    const std::size_t said = op_.shown();
    for (char c : text) {
        const int key = static_cast<unsigned char>(c);
        if (!focus_ || *focus_ != box) return;  // a refusal or Enter moved on
        if (op_.shown() != said) return;
        TextBox& t = text_box(box);
        if (!key_pressed(box, key)) {
            if (t.max_length == 0 || static_cast<int>(t.text.size()) < t.max_length) t.text += c;
        }
        key_released(box, key);
    }
}

void Editor::press_enter(TextRef box) {
    if (busy()) return;
    if (!focus_ || *focus_ != box) focus(box);
    key_pressed(box, kKeyEnter);
    key_released(box, kKeyEnter);
}

}  // namespace qrv47::editor
