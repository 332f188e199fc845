/*
 * Turns a requested value for one image field into the operator's own actions on the editor window
 * (clicks, list selections, typing into boxes, moving the slider) and reports whether the window
 * took it. edit_field builds an EditOf, whose apply checks the text, checks that the window
 * currently shows and enables the control, then runs the field's events while a watch collects the
 * message boxes they raise. find_entry resolves a value to a list position by exact text, looser
 * text, "#n" position or the number in an entry's caption. in_safe_order reorders a batch of edits
 * so bands, languages and prerequisite fields go first, and battery edits raise as few order
 * warnings as possible.
 */
#include "editor/field_edit.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <sstream>

#include "editor/numeric_text.h"
#include "image/alert_settings.h"
#include "image/function_bits.h"
#include "image/mail_drop.h"
#include "image/pc_text.h"
#include "image/prompt_record.h"

namespace qrv47::editor {

namespace {

using Kind = EditOutcome::Kind;

// Strips only space characters, not tabs, from both ends and then lowercases byte by byte, so " On
// " becomes "on".
std::string lower_trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Accepts one to three ASCII digits only, so there is no sign and stoi cannot overflow; "007"
// gives 7, "1000" is refused by length, and any value above limit gives nullopt.
std::optional<int> small_number(const std::string& text, int limit) {
    if (text.empty() || text.size() > 3 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int v = std::stoi(text);
    return v <= limit ? std::optional<int>(v) : std::nullopt;
}

// "ON", " 1 " and "Off" are accepted after trimming and lowercasing; anything else is nullopt,
// which with_switch turns into a refusal.
std::optional<bool> parse_switch(const std::string& value) {
    const std::string v = lower_trimmed(value);
    if (v == "on" || v == "1") return true;
    if (v == "off" || v == "0") return false;
    return std::nullopt;
}

// The capcode (as function-bit group) whose dialog edits this field, for the four settings
// of functions A-D of capcodes 1-4.
std::optional<int> function_bit_group(const FieldDef& f) {
    // Only these four control names can belong to the function-bit dialog; any other name returns
    // nullopt at once.
    const bool dialog_control = f.control == "chkFunEn" || f.control == "chkPri" ||
                                f.control == "cboDisp" || f.control == "cboType";
    if (!dialog_control) return std::nullopt;
    // Two consecutive display indexes share one address (index / 2), so display index 3 matches
    // a.display + 1, while each type index has its own address.
    for (int g = 0; g < kGroups; ++g) {
        const GroupAddresses a = group_addresses(g);
        if ((f.control == "chkFunEn" && f.address == a.enable) ||
            (f.control == "chkPri" && f.address == a.priority) ||
            (f.control == "cboDisp" && f.address == a.display + f.index / 2) ||
            (f.control == "cboType" && f.address == a.type + f.index))
            return g;
    }
    return std::nullopt;  // capcode 5 or 6: the main window's own list
}

// The main-window control that shows a field; null for the dialogs' controls.
const Control* control_of(const Editor& ed, const FieldDef& f) {
    // A negative index, used by single controls, is clamped to 0 so at() can be used uniformly; an
    // index past a control array makes at() throw.
    const std::string_view c = f.control;
    const auto i = static_cast<std::size_t>(f.index < 0 ? 0 : f.index);
    if (c == "chkCtl") return &ed.chkCtl.at(i);
    if (c == "cboCtl") return &ed.cboCtl.at(i);
    if (c == "cboDft") return &ed.cboDft;
    if (c == "cboLogo") return &ed.cboLogo;
    if (c == "cboLng") return &ed.cboLng;
    // A cboType that belongs to a function-bit group lives in the dialog and so has no main-window
    // control.
    if (c == "cboType" && !function_bit_group(f)) return &ed.cboType.at(i);
    if (c == "txtFreq") return &ed.txtFreq;
    if (c == "txtAddr") return &ed.txtAddr.at(i);
    if (c == "txtPass") return &ed.txtPass;
    if (c == "txtPrompt") return &ed.txtPrompt.at(i);
    if (c == "cboTone") return &ed.cboTone;
    if (c == "chkMenu") return &ed.chkMenu.at(i);
    if (c == "cboSLC") return &ed.cboSLC;
    if (c == "cboORC") return &ed.cboORC;
    if (c == "cboBatLev") return &ed.cboBatLev.at(i);
    if (c == "Slider1") return &ed.Slider1;
    // A null result makes apply skip the visible and enabled check.
    return nullptr;
}

// What the window must show before it offers a control, for the controls it hides.
struct Prerequisite {
    std::string_view field;
    std::string_view needs;  // NAME=VALUE, or a NAME whose value decides
};
// Maps a hidden field to the field that reveals it; rank_of also uses the NAME part before '=' to
// put the revealing field earlier in a batch.
constexpr Prerequisite kPrerequisites[] = {
    {"alert-tone", "menu.set-alert-disable=on"}, {"rd-key-delete", "push-key-lamp=on"},
    {"rd-key-pager-off", "push-key-lamp=on"},    {"direct-show-lamp", "paging-display-mode=Direct"},
    {"frequency-modification", "band"},
};

// An empty result leaves set_first empty, and explanation then adds no "set ... first" hint.
std::string prerequisite_of(const FieldDef& f) {
    for (const Prerequisite& p : kPrerequisites)
        if (p.field == f.name) return std::string(p.needs);
    return {};
}

// The field a text box edits, for naming the box that holds the focus.
const FieldDef* field_of_box(TextRef box) {
    // Single boxes are looked up with index -1, the address and prompt boxes with their own index.
    switch (box.kind) {
        case TextRef::Freq:
            return find_control("txtFreq", -1);
        case TextRef::Addr:
            return find_control("txtAddr", box.index);
        case TextRef::Pass:
            return find_control("txtPass", -1);
        case TextRef::Prompt:
            return find_control("txtPrompt", box.index);
    }
    return nullptr;
}

// Removes exactly one pair of surrounding double quotes, so a quoted value keeps its inner spaces;
// a lone '"' is kept as it is.
std::string unquoted(const std::string& value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// An empty message adds nothing, so the outcome's message list stays empty.
EditOutcome outcome(Kind kind, std::string message = {}) {
    EditOutcome o;
    o.kind = kind;
    if (!message.empty()) o.messages.push_back(std::move(message));
    return o;
}

// Carries one edit of one field; it holds references to the editor, the field and the value, so it
// must not outlive the edit_field call that builds it.
class EditOf {
public:
    EditOf(Editor& ed, const FieldDef& f, const std::string& value)
        : ed_(ed), f_(f), value_(value) {}

    EditOutcome apply();

private:
    // The operator's events for the edit; nullopt when they were made, else why not.
    std::optional<EditOutcome> events();
    static EditOutcome refuse(std::string why) { return outcome(Kind::Refused, std::move(why)); }
    // Copies the field's entry captions so explanation can list them with their positions.
    EditOutcome not_in_list() const {
        EditOutcome o = outcome(Kind::NoSuchEntry, "\"" + value_ + "\" is not in the list");
        o.entries.assign(f_.entries.begin(), f_.entries.end());
        return o;
    }
    // Runs `choose` with the entry the value names.
    template <typename F>
    std::optional<EditOutcome> with_entry(F&& choose) {
        // choose runs only when the value names an entry; nullopt tells the caller the events were
        // made.
        const auto e = find_entry(f_.entries, value_);
        if (!e) return not_in_list();
        choose(*e);
        return std::nullopt;
    }
    template <typename F>
    std::optional<EditOutcome> with_switch(F&& set) {
        const auto on = parse_switch(value_);
        if (!on) return refuse("\"" + value_ + "\" is neither on nor off");
        set(*on);
        return std::nullopt;
    }
    // Expects the field to be one that function_bit_group places in a group; the dialog is closed
    // again even when edit returns a refusal.
    template <typename F>
    std::optional<EditOutcome> in_function_bit_dialog(F&& edit) {
        ed_.click_function_bits(*function_bit_group(f_));
        auto s = edit();
        ed_.close_function_bits();
        return s;
    }
    template <typename F>
    std::optional<EditOutcome> in_mail_drop_dialog(F&& edit) {
        // The mail-drop dialog is opened and closed around the edit in the same way, whatever edit
        // returns.
        ed_.open_mail_drops();
        auto s = edit();
        ed_.close_mail_drops();
        return s;
    }
    std::optional<EditOutcome> type_into(TextRef box, const std::string& text);
    std::optional<EditOutcome> prompt();
    std::optional<EditOutcome> russian_prompt();
    std::optional<EditOutcome> contrast();

    Editor& ed_;
    const FieldDef& f_;
    const std::string& value_;
    std::optional<TextRef> box_;  // the text box the edit typed into
};

EditOutcome EditOf::apply() {
    // Text checks come first, so a value with bad characters never reaches the window.
    if (const auto fault = text_fault(value_)) {
        EditOutcome o = outcome(Kind::Refused, refused_text_message("the value", value_, *fault));
        o.bad_text = fault;
        return o;
    }
    // A control that is hidden or greyed out gets NotOffered, with the prerequisite field named
    // when the table lists one.
    if (const Control* c = control_of(ed_, f_); c && (!c->visible || !c->enabled)) {
        EditOutcome o = outcome(
            Kind::NotOffered, "the window does not offer \"" + std::string(f_.caption) + "\" now");
        o.set_first = prerequisite_of(f_);
        return o;
    }
    WatchedOperator& watch = ed_.watched_op();
    // The watch runs around every event, and it is stopped even on an early return, whose
    // collected messages are then dropped.
    watch.start_watch();
    std::optional<EditOutcome> early = events();
    const std::vector<ShownMessage> shown = watch.stop_watch();
    if (early) return *early;

    EditOutcome o;
    // Only warning and error boxes count; information messages never change the outcome.
    for (const ShownMessage& m : shown)
        if (m.icon == Icon::Warning || m.icon == Icon::Error) o.messages.push_back(m.text);
    // A text box refuses an entry with a message and keeps the focus (its old value stays, or
    // comes back when the focus leaves); every other control keeps what was chosen, and its
    // messages are warnings.
    const bool refused = box_ && (!o.messages.empty() || ed_.focused() == *box_);
    // For example, typing into the address box with no message box but the focus still held there
    // is a refusal; a list selection that raised a warning is AppliedWithWarnings.
    if (refused)
        o.kind = Kind::Refused;
    else
        o.kind = o.messages.empty() ? Kind::Applied : Kind::AppliedWithWarnings;
    if (refused && o.messages.empty()) o.messages.push_back("the box did not take the text");
    return o;
}

std::optional<EditOutcome> EditOf::type_into(TextRef box, const std::string& text) {
    // Recorded before anything else so apply judges this edit as a text-box edit even when a check
    // below stops it.
    box_ = box;
    if (ed_.focused() == box) {
        // The box already holds the focus (the window gave it back after a refusal): the
        // operator selects its old text and types over it.
        ed_.text_box(box).text.clear();
    } else {
        // Focusing can fail when another box holds on to the focus, which the check below detects.
        ed_.focus(box);
    }
    if (const auto held = ed_.focused(); held && *held != box) {
        // Another box refused to let go: the window wants that one mended first.
        const FieldDef* other = field_of_box(*held);
        EditOutcome o = outcome(Kind::NotOffered, "the window keeps the focus in \"" +
                                                      std::string(other ? other->caption : "") +
                                                      "\" until it holds a value it takes");
        if (other) o.set_first = std::string(other->name);
        return o;
    }
    // Reached when no box holds the focus after the attempt.
    if (ed_.focused() != box) return refuse("the box cannot take the focus");
    ed_.type_text(box, text);
    // A refusal while typing keeps the focus in the box; otherwise the focus moves on.
    if (ed_.focused() == box) ed_.focus_background();
    return std::nullopt;
}

// Dispatches on the field's kind to the window's own handlers; the check and menu boxes are
// clicked only when their state differs, since a click toggles them.
std::optional<EditOutcome> EditOf::events() {
    const int i = f_.index;
    switch (f_.kind) {
        case FieldKind::Chk:
        case FieldKind::ChkN:
            if (f_.control == "chkFunEn")
                return in_function_bit_dialog([&] {
                    return with_switch([&](bool on) {
                        if (ed_.form5.chkFunEn.at(i).checked != on) ed_.fb_click_enable(i);
                    });
                });
            if (f_.control == "chkPri")
                return in_function_bit_dialog([&] {
                    return with_switch([&](bool on) {
                        if (ed_.form5.chkPri.at(i).checked != on) ed_.fb_click_priority(i);
                    });
                });
            return with_switch([&](bool on) {
                if (ed_.chkCtl.at(i).checked != on) ed_.click_check(i);
            });
        case FieldKind::Cbo:
            // cboDisp lives in the function-bit dialog; every other plain combo is a main-window
            // cboCtl.
            if (f_.control == "cboDisp")
                return in_function_bit_dialog(
                    [&] { return with_entry([&](int e) { ed_.fb_select_display(i, e); }); });
            return with_entry([&](int e) { ed_.select_combo(i, e); });
        case FieldKind::CboBaud:
            return with_entry([&](int e) { ed_.select_combo(i, e); });
        case FieldKind::Lng:
            if (f_.control == "cboLogo") return with_entry([&](int e) { ed_.select_logo_font(e); });
            return with_entry([&](int e) { ed_.select_language(e); });
        case FieldKind::TypeCode:
            if (function_bit_group(f_))
                return in_function_bit_dialog(
                    [&] { return with_entry([&](int e) { ed_.fb_select_type(i, e); }); });
            return with_entry([&](int e) { ed_.select_type(i, e); });
        case FieldKind::Capcode:
            return type_into(TextRef::addr(i), value_);
        case FieldKind::Digits:
            if (f_.control == "txtPass") return type_into(TextRef::pass(), value_);
            // When the value is not a frequency that frequency_digits understands, the raw text is
            // typed so the box's own check decides and reports.
            return type_into(TextRef::freq(), frequency_digits(value_).value_or(value_));
        case FieldKind::Byte:
            // A Byte field other than the slider falls through to the Word24 refusal.
            if (f_.control == "Slider1") return contrast();
            [[fallthrough]];
        case FieldKind::Word24:
            return refuse("the window works this out from the band and the frequency; set those");
        case FieldKind::Band:
            return with_entry([&](int e) { ed_.select_band(e); });
        case FieldKind::Tone:
            return with_entry([&](int e) { ed_.select_tone(e); });
        case FieldKind::MenuItem:
            return with_switch([&](bool on) {
                if (ed_.chkMenu.at(i).checked != on) ed_.click_menu(i);
            });
        case FieldKind::Lockout:
            return with_entry([&](int e) { ed_.select_lockout(e); });
        case FieldKind::OutOfService:
            return with_entry([&](int e) { ed_.select_out_of_service(e); });
        case FieldKind::Battery:
            return with_entry([&](int e) { ed_.select_battery(i, e); });
        case FieldKind::Prompt:
            return prompt();
        case FieldKind::PersonalMemory:
            return in_mail_drop_dialog(
                [&] { return with_entry([&](int e) { ed_.md_select_memory(kMailDrops, e); }); });
        case FieldKind::MailMemory:
            return in_mail_drop_dialog(
                [&] { return with_entry([&](int e) { ed_.md_select_memory(i, e); }); });
        case FieldKind::History:
            return in_mail_drop_dialog(
                [&] { return with_entry([&](int e) { ed_.md_select_history(i, e); }); });
        case FieldKind::PersonalAlert:
            return in_mail_drop_dialog(
                [&] { return with_entry([&](int e) { ed_.md_select_personal_alert(e); }); });
        case FieldKind::MailAlert:
            return in_mail_drop_dialog(
                [&] { return with_entry([&](int e) { ed_.md_select_mail_alert(i, e); }); });
    }
    // Reached only for a kind the switch does not list.
    return refuse("cannot be set");
}

std::optional<EditOutcome> EditOf::prompt() {
    // With Russian selected, prompts after the first go to the key-code grid; prompt 0 is always
    // typed as text.
    const bool russian = ed_.cboLng.selected == static_cast<int>(Language::Russian);
    if (russian && f_.index > 0) return russian_prompt();
    // The typed text is converted to the pager's bytes first, and the length limit is checked on
    // those bytes.
    const PcText pc = typed_text_to_pc(unquoted(value_));
    if (!pc.ok()) return refuse(pc.error);
    const std::string& text = pc.bytes;
    const int limit = ed_.txtPrompt.at(f_.index).max_length;
    // The box stops taking characters at its limit; a cut-off text is not what was asked for.
    if (limit > 0 && static_cast<int>(text.size()) > limit)
        return refuse("the box takes at most " + std::to_string(limit) + " characters");
    // The operator selects the old text and types over it.
    const TextRef box = TextRef::prompt(f_.index);
    if (ed_.focused() != box) {
        ed_.focus(box);
        // The text is cleared only if the focus was actually gained; type_into then finds the box
        // focused and clears it once more before typing.
        if (ed_.focused() == box) ed_.text_box(box).text.clear();
    }
    return type_into(box, text);
}

std::optional<EditOutcome> EditOf::russian_prompt() {
    // The Russian page is a grid of key codes filled from the on-screen keyboard: the cells of
    // the prompt's row, from its first column on.
    std::istringstream in(value_);
    std::vector<int> codes;
    std::string word;
    while (in >> word) {
        const auto code = small_number(word, 255);
        if (!code || !is_russian_key_code(*code))
            return refuse("the Russian keyboard has no key " + word +
                          " (its key codes are 0, 32-93 and 95-126)");
        codes.push_back(*code);
    }
    // An empty value and more codes than the row has columns are both refused before any cell is
    // clicked.
    if (codes.empty() || static_cast<int>(codes.size()) > kRussianColumns)
        return refuse("the Russian page takes 1 to " + std::to_string(kRussianColumns) +
                      " key codes separated by spaces");
    ed_.click_cell((f_.index - 1) * kRussianRowStride);
    for (int code : codes) ed_.russian_key(code);
    return std::nullopt;
}

std::optional<EditOutcome> EditOf::contrast() {
    // Parsed as 0-255 first, then checked against the slider's own minimum and maximum.
    const auto v = small_number(value_, 255);
    if (!v || *v < ed_.Slider1.minimum || *v > ed_.Slider1.maximum)
        return refuse("the slider goes from " + std::to_string(ed_.Slider1.minimum) + " to " +
                      std::to_string(ed_.Slider1.maximum));
    ed_.move_slider(*v);
    return std::nullopt;
}

}  // namespace

// Joins messages with "; ". For NoSuchEntry with entries {"Off","On"} it appends (“"Off", "On"; or
// #0-#1 by position)”.
std::string EditOutcome::explanation() const {
    std::string s;
    for (const std::string& m : messages) {
        if (!s.empty()) s += "; ";
        s += m;
    }
    if (kind == Kind::NotOffered && !set_first.empty()) s += "; set " + set_first + " first";
    if (kind == Kind::NoSuchEntry) {
        s += " (";
        for (std::size_t i = 0; i < entries.size(); ++i)
            s += (i ? ", \"" : "\"") + entries[i] + "\"";
        s += "; or #0-#" + std::to_string(entries.size() - 1) + " by position)";
    }
    return s;
}

namespace {

// Drops every space before lowercasing, so "Mail Drop 5" matches "maildrop5".
std::string squeezed_lower(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A decimal number written with digits and at most one point, as a value in millionths so
// "1.0" equals "1" and "1.14" equals "1.140".
std::optional<long long> decimal_millionths(std::string_view s) {
    // At most 12 characters keeps whole * 1000000 well inside long long.
    if (s.empty() || s.size() > 12) return std::nullopt;
    long long whole = 0, fraction = 0;
    int fraction_digits = -1;
    for (char c : s) {
        if (c == '.') {
            // A second point makes the text no number.
            if (fraction_digits >= 0) return std::nullopt;
            fraction_digits = 0;
        } else if (c >= '0' && c <= '9') {
            if (fraction_digits < 0) {
                whole = whole * 10 + (c - '0');
            } else if (fraction_digits < 6) {
                fraction = fraction * 10 + (c - '0');
                ++fraction_digits;
            } else if (c != '0') {
                return std::nullopt;
            }
        } else {
            return std::nullopt;
        }
    }
    // A number may not start or end with a point: ".5" and "5." are refused.
    if (s == "." || s.front() == '.' || s.back() == '.') return std::nullopt;
    // Scales the fraction to six digits: "1.14" has fraction 14 with 2 digits, becomes 140000,
    // giving 1140000.
    for (int k = fraction_digits < 0 ? 0 : fraction_digits; k < 6; ++k) fraction *= 10;
    return whole * 1000000 + fraction;
}

// The first number written in a caption: "1.14" of "1.14V", "5" of "Mail Drop 5".
std::optional<long long> caption_number(std::string_view caption) {
    // Skips to the first digit, takes the run of digits and points, and drops trailing points, so
    // "Mail Drop 5." gives 5; "v1.2.3" gives nullopt because of its second point.
    std::size_t i = 0;
    while (i < caption.size() && !(caption[i] >= '0' && caption[i] <= '9')) ++i;
    std::size_t j = i;
    while (j < caption.size() && ((caption[j] >= '0' && caption[j] <= '9') || caption[j] == '.'))
        ++j;
    while (j > i && caption[j - 1] == '.') --j;
    if (i == j) return std::nullopt;
    return decimal_millionths(caption.substr(i, j - i));
}

}  // namespace

std::optional<int> find_entry(const std::vector<std::string_view>& entries,
                              const std::string& value) {
    // Each looser pass runs only when every stricter pass found nothing, so an exact caption
    // always wins.
    const int n = static_cast<int>(entries.size());
    for (int i = 0; i < n; ++i)
        if (entries[i] == value) return i;
    const std::string wanted = lower_trimmed(value);
    for (int i = 0; i < n; ++i)
        if (lower_trimmed(entries[i]) == wanted) return i;
    const std::string squeezed = squeezed_lower(value);
    for (int i = 0; i < n; ++i)
        if (squeezed_lower(entries[i]) == squeezed) return i;
    // "#2" picks position 2 when there are at least three entries; a bare "#" is too short to
    // count.
    if (wanted.size() >= 2 && wanted[0] == '#') {
        const auto index = small_number(wanted.substr(1), n - 1);
        // An out-of-range position gives nullopt without trying the caption numbers.
        return index;
    }
    // "1.140" matches an entry "1.14V"; when two entries carry the same number, neither is chosen.
    if (const auto number = decimal_millionths(wanted)) {
        std::optional<int> found;
        for (int i = 0; i < n; ++i) {
            if (caption_number(entries[i]) != number) continue;
            if (found) return std::nullopt;  // more than one entry has that number
            found = i;
        }
        return found;
    }
    return std::nullopt;
}

std::optional<std::string> frequency_digits(const std::string& value) {
    // "152.24 MHz" becomes "152.24", then 152240000 millionths, then 1522400 units of 100 Hz.
    std::string v = lower_trimmed(value);
    const bool suffix = v.size() >= 3 && v.compare(v.size() - 3, 3, "mhz") == 0;
    if (suffix) v.erase(v.size() - 3);
    while (!v.empty() && v.back() == ' ') v.pop_back();
    // Without the unit, a number with a decimal point below 1000 is megahertz too ("152.24");
    // whole numbers are units of 100 Hz.
    if (!suffix && v.find('.') == std::string::npos) return std::nullopt;
    const auto millionths = decimal_millionths(v);
    // Without the unit the number must be below 1000 MHz.
    if (!millionths || (!suffix && *millionths >= 1000LL * 1000000)) return std::nullopt;
    // 100 Hz is 100 millionths of a MHz.
    if (*millionths % 100 != 0 || *millionths / 100 > 9999999) return std::nullopt;
    return std::to_string(*millionths / 100);
}

bool frequency_being_typed(const std::string& text) {
    // Anything parse_numeric accepts counts as a frequency still being typed.
    if (parse_numeric(text)) return true;
    // A number followed by the start of its unit: "152.24 M", "152.24MH".
    std::string v = lower_trimmed(text);
    // Longer unit prefixes are tried first so "MHz" is not cut to "Hz"; a bare "m" fails because a
    // number must precede the unit, and "152.24 MH" is accepted.
    for (const char* unit : {"mhz", "mh", "m"}) {
        const std::size_t n = std::string(unit).size();
        if (v.size() > n && v.compare(v.size() - n, n, unit) == 0) {
            v.erase(v.size() - n);
            while (!v.empty() && v.back() == ' ') v.pop_back();
            return decimal_millionths(v).has_value();
        }
    }
    return false;
}

namespace {

// Lower ranks go first; edits of equal rank keep the order they were given in.
int rank_of(const FieldDef& f) {
    // Bands rank first; any field that the prerequisite table names as revealing another field
    // ranks with the language and logo font.
    if (f.kind == FieldKind::Band) return 0;
    // The language loads its prompts; the logo font sets the logo box's width.
    if (f.name == "prompt-language" || f.name == "logo-font") return 1;
    for (const Prerequisite& p : kPrerequisites)
        if (p.needs.substr(0, p.needs.find('=')) == f.name) return 1;
    return 2;
}

// How many steps of applying the battery edits in this order leave the levels out of order
// (lower entries are higher voltages: high < med < low is in order).
int battery_warnings(std::array<int, kBatteryLevels> levels, const std::vector<int>& order,
                     const std::vector<std::pair<int, int>>& edits) {
    // levels is taken by value, so every order is tried from the window's current selections.
    int warnings = 0;
    for (int k : order) {
        levels[static_cast<std::size_t>(edits[k].first)] = edits[k].second;
        // Counts each step that leaves the levels out of order, not only the final state.
        if (!(levels[2] < levels[1] && levels[1] < levels[0])) ++warnings;
    }
    return warnings;
}

void order_battery_edits(const Editor& ed, std::vector<FieldEdit>& edits) {
    // Example: current levels {2,1,0} with edits setting level 2 to 3, level 1 to 4, level 0 to 5;
    // the given order warns at its first step ({2,1,3}), while level 0, then 1, then 2 passes
    // {5,1,0}, {5,4,0}, {5,4,3} with none.
    std::vector<std::size_t> at;              // where the battery edits sit
    std::vector<std::pair<int, int>> chosen;  // level, entry
    for (std::size_t i = 0; i < edits.size(); ++i) {
        if (edits[i].field->kind != FieldKind::Battery) continue;
        const auto e = find_entry(edits[i].field->entries, edits[i].value);
        // A battery value that names no entry will be refused anyway, so the batch keeps its given
        // order.
        if (!e) return;  // refused anyway; keep the order given
        at.push_back(i);
        chosen.emplace_back(edits[i].field->index, *e);
    }
    // Fewer than two battery edits leave nothing to reorder; the cap keeps the search at 6! = 720
    // orders at most.
    if (at.size() < 2 || at.size() > 6) return;  // three levels; more only if repeated
    std::array<int, kBatteryLevels> levels{};
    for (int l = 0; l < kBatteryLevels; ++l)
        levels[static_cast<std::size_t>(l)] = ed.cboBatLev[l].selected;
    // Starting from the sorted identity lets next_permutation visit every order once.
    std::vector<int> order(at.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
    std::vector<int> best = order;
    int fewest = battery_warnings(levels, order, chosen);
    while (std::next_permutation(order.begin(), order.end())) {
        const int w = battery_warnings(levels, order, chosen);
        // Strict < keeps the earliest order among ties, so the given order wins when nothing is
        // better.
        if (w < fewest) {
            fewest = w;
            best = order;
        }
    }
    std::vector<FieldEdit> placed;
    for (int k : best) placed.push_back(edits[at[static_cast<std::size_t>(k)]]);
    // The battery edits go back into the same slots they held, so every other edit stays where it
    // was.
    for (std::size_t k = 0; k < at.size(); ++k) edits[at[k]] = placed[k];
}

}  // namespace

std::vector<FieldEdit> in_safe_order(const Editor& ed, std::vector<FieldEdit> edits) {
    // The stable sort keeps the caller's order within each rank; the battery reorder then works on
    // that sorted list.
    std::stable_sort(edits.begin(), edits.end(), [](const FieldEdit& a, const FieldEdit& b) {
        return rank_of(*a.field) < rank_of(*b.field);
    });
    order_battery_edits(ed, edits);
    return edits;
}

EditOutcome edit_field(Editor& ed, const FieldDef& field, const std::string& value) {
    // The EditOf lives only for this call, which its references to field and value require.
    return EditOf(ed, field, value).apply();
}

}  // namespace qrv47::editor
