/*
 * Builds the single table of editable settings and converts between its rows, control tag strings
 * and text decoded for people. build_table runs once, on the first field_table call, and the rows
 * are never changed afterwards, so the pointers returned by find_field and find_control stay valid
 * for the whole run. to_tag writes a tag in the "&Haddr,bit,width,kind" or "&Haddr,flag" form, and
 * parse_tag reads one back, dropping any layout suffix. decode_field takes a row and an image,
 * picks its reading rule by the row's kind, and uses the row's entries as captions.
 */
#include "image/field_table.h"

#include <cstdio>

#include "image/addresses.h"
#include "image/alert_settings.h"
#include "image/mail_drop.h"
#include "image/prompt_record.h"
#include "image/capcode.h"
#include "image/default_tables.h"
#include "image/frequency.h"
#include "image/function_bits.h"

namespace qrv47 {

namespace {

using K = FieldKind;
using Entries = std::vector<std::string_view>;

// Shared by the capcode 5/6 display lists and every function-bit display list; as a Cbo field, the
// 4-bit value is the entry index, so 0 shows "STD Numeric" and 4 shows "Tone Only".
const Entries kDisplayEntries{"STD Numeric", "PRC Numeric", "Alpha", "Ideo", "Tone Only"};
// Shown through TypeCode, so a whole stored byte is mapped to an entry by type_entry_of_code
// rather than used directly as an index.
const Entries kTypeEntries{"Personal",    "Mail Drop 1", "Mail Drop 2", "Mail Drop 3",
                           "Mail Drop 4", "Mail Drop 5", "Mail Drop 6", "Mail Drop 7",
                           "Mail Drop 8", "Mail Drop 9", "Mail Drop A", "Mail Drop B",
                           "Mail Drop C", "Mail Drop D", "Mail Drop E", "Group"};
// Must stay in the order of bands() in frequency.cpp, because decode_field indexes this list with
// the band number that band_of_image returns.
const Entries kBandEntries{"130-180MHz", "130-180MHz-GP(RoHS)", "400-499MHz", "929-932MHz"};
// Indexed through language_entry with logo false: codes 0, 5, 6, 8 and 3 give entries 0 to 4.
const Entries kLanguageEntries{"English", "Spainish", "French", "German", "Russian"};
// Indexed through language_entry with logo true: codes 0 and 1 give entry 0, 2 gives 1, 5 gives 2,
// 6 gives 3 and 8 gives 4.
const Entries kLogoEntries{"English(Large)", "English(Small)", "Spainish", "French", "German"};

// Row order is the window's control order, and the binder walks the tagged rows in that order.
// Rows are therefore appended group by group, never sorted. Every name and caption is a
// string_view, so each one must point at storage that lasts the whole run: literals, or the static
// vectors built below.
std::vector<FieldDef> build_table() {
    // Only these first rows combine a tagged kind with chkCtl, cboCtl or cboLogo. For example,
    // "password-required" is bit 1 of 0x036 with width 1, and its tag is "&H36,1,1,chk".
    std::vector<FieldDef> t = {
        // Tagged controls of the main window, in control order.
        {"capcode5.display", "cboCtl", 1, 0x035, 4, 4, K::Cbo, "Display:", kDisplayEntries},
        {"capcode6.display", "cboCtl", 7, 0x035, 0, 4, K::Cbo, "Display:", kDisplayEntries},
        {"frequency-modification", "chkCtl", 4, 0x036, 0, 1, K::ChkN,
         "Frequency Modification Enable", {}},
        {"password-required", "chkCtl", 5, 0x036, 1, 1, K::Chk, "Password Required Enable", {}},
        {"direct-show-lamp", "chkCtl", 20, 0x036, 3, 1, K::Chk, "Direct Show Lamp On", {}},
        {"push-key-lamp", "chkCtl", 17, 0x036, 6, 1, K::Chk, "Push Key Lamp On Enable", {}},
        {"read-time-out", "cboCtl", 2, 0x039, 0, 2, K::Cbo, "Read Time Out",
         {"8 sec", "12 sec", "20 sec", "30 sec"}},
        {"duplicate-message", "chkCtl", 23, 0x039, 3, 1, K::ChkN, "Duplicate Msg.", {}},
        {"counter-out", "chkCtl", 2, 0x039, 4, 1, K::ChkN, "Counter Out Enable", {}},
        {"discard-error-message", "chkCtl", 18, 0x039, 5, 1, K::ChkN, "Discard Error Msg", {}},
        {"lowcell-alert", "chkCtl", 6, 0x039, 6, 1, K::Chk, "Lowcell Alert ON", {}},
        {"display-source-address", "chkCtl", 0, 0x039, 7, 1, K::ChkN, "Disp Source Addr ON", {}},
        {"alert-and-vibrate", "chkCtl", 22, 0x03A, 5, 1, K::Chk, "Alert and Vibrate", {}},
        {"long-message-control", "chkCtl", 1, 0x03B, 2, 1, K::Chk, "Long Message Control Enable",
         {}},
        {"date-display", "cboCtl", 6, 0x03B, 3, 1, K::Cbo, "Date Display Method",
         {"dd-mm-yy", "mm-dd-yy"}},
        {"paging-display-mode", "cboCtl", 3, 0x03B, 4, 1, K::Cbo, "Paging Display Mode",
         {"Page Count", "Direct"}},
        {"air-program", "chkCtl", 19, 0x03B, 5, 1, K::Chk, "Air Program Enable", {}},
        {"password-modification", "chkCtl", 7, 0x03B, 6, 1, K::Chk,
         "Password Modification Enable ", {}},
        {"rd-key-pager-off", "chkCtl", 21, 0x03C, 4, 1, K::Chk, "RD Key Pager Off", {}},
        {"rd-key-delete", "chkCtl", 3, 0x03C, 5, 1, K::Chk, "RD Key Delete Enable", {}},
        {"reminder-duration", "cboCtl", 4, 0x03C, 6, 2, K::Cbo, "Reminder Duration",
         {"Disable", "2 minutes", "10 minutes", "60 minutes"}},
        {"manual-write", "chkCtl", 16, 0x03D, 4, 1, K::ChkN, "Manual Write Enable", {}},
        {"logo-font", "cboLogo", -1, 0x03F, 0, 4, K::Lng, "Power Up Logo", kLogoEntries},
        {"capcode1.enable", "chkCtl", 10, 0x360, 7, 1, K::Chk, "ON", {}},
        {"capcode2.enable", "chkCtl", 11, 0x363, 7, 1, K::Chk, "ON", {}},
        {"capcode3.enable", "chkCtl", 12, 0x366, 7, 1, K::Chk, "ON", {}},
        {"capcode4.enable", "chkCtl", 13, 0x369, 7, 1, K::Chk, "ON", {}},
        {"capcode5.enable", "chkCtl", 14, 0x36C, 7, 1, K::Chk, "ON", {}},
        {"capcode6.enable", "chkCtl", 15, 0x36F, 7, 1, K::Chk, "ON", {}},
        {"polarity", "cboCtl", 5, 0x374, 7, 1, K::Cbo, "Polarity", {"Normal", "Invert"}},
        {"baud", "cboCtl", 9, 0x375, 4, 2, K::CboBaud, "POCSAG Signal Baud Rate",
         {"2400 bps", " 512 bps", "1200 bps"}},
        {"capcode5.priority", "chkCtl", 8, 0x38F, 1, 1, K::Chk, "Priority  ", {}},
        {"capcode6.priority", "chkCtl", 9, 0x38F, 2, 1, K::Chk, "Priority  ", {}},

        // Settings with their own editors.
        {"band", "cboDft", -1, -1, 0, 0, K::Band, "Range Of Frequency", kBandEntries},
        {"frequency", "txtFreq", -1, addr::kFrequency, 0, addr::kFrequencyDigits, K::Digits,
         "Frequency Of Pager", {}},
        {"spacing-code", "lblCHANNEL", 0, addr::kSpacingCode, 0, 1, K::Byte, "Channel", {}},
        {"pll-r", "lblPLLR", -1, addr::kPllR, 0, 3, K::Word24, "PLL-R(BASE):", {}},
        {"pll-n", "lblPLLN", -1, addr::kPllN, 0, 3, K::Word24, "PLL-N(RFHX):", {}},
        {"synth-marker", "", -1, addr::kSynthMarker, 0, 1, K::Byte, "Synthesiser marker", {}},
        {"prompt-language", "cboLng", -1, addr::kPromptLanguage, 0, 4, K::Lng,
         "Prompt Language Type", kLanguageEntries},
        {"access-code", "txtPass", -1, addr::kAccessCode, 0, addr::kAccessCodeDigits, K::Digits,
         "Password(4 Dec)", {}},
        {"contrast", "Slider1", -1, addr::kContrast, 0, 1, K::Byte, "Contrast", {}},
    };
    // Adds one Capcode row for each of the six slots. The index is the slot number, which
    // decode_field passes to read_capcode_value; the width is the three bytes the capcode
    // occupies.
    for (int slot = 0; slot < 6; ++slot) {
        static const char* names[] = {"capcode1", "capcode2", "capcode3",
                                      "capcode4", "capcode5", "capcode6"};
        static const char* captions[] = {"Cap #1", "Cap #2", "Cap #3", "Cap #4", "Cap #5", "Cap #6"};
        t.push_back({names[slot], "txtAddr", slot, capcode_address(slot), 0, 3, K::Capcode,
                     captions[slot], {}});
    }
    // Function bits of capcodes 1-4, edited in the function-bit dialog.
    static const std::vector<std::string> fb_names = [] {
        // Held in a static vector because the rows keep only views of these strings. The nesting
        // goes capcode 1-4, then function A-D, then enable/priority/display/type, which gives 64
        // names. The loop below must consume them in exactly this order.
        std::vector<std::string> n;
        for (int c = 1; c <= 4; ++c)
            for (char f : std::string("ABCD"))
                for (const char* s : {"enable", "priority", "display", "type"})
                    n.push_back("capcode" + std::to_string(c) + "." + f + "." + s);
        return n;
    }();
    // k advances once per pushed row, which keeps each name paired with the row it describes.
    std::size_t k = 0;
    for (int c = 1; c <= 4; ++c) {
        const GroupAddresses a = group_addresses(group_of_capcode(c));
        for (int f = 0; f < kFunctions; ++f) {
            // Function f uses bit f of the enable byte but bit 7-f of the priority byte, so
            // function A is bit 0 in one byte and bit 7 in the other.
            t.push_back({fb_names[k++], "chkFunEn", f, a.enable, f, 1, K::Chk, "Enable Control", {}});
            t.push_back({fb_names[k++], "chkPri", f, a.priority, 7 - f, 1, K::Chk,
                         "Priority Alert Control", {}});
            // Two functions share each display byte: even functions use the high nibble and odd
            // ones the low nibble. For example, f=2 is bits 4-7 of a.display+1 and f=3 is bits 0-3
            // of the same byte.
            t.push_back({fb_names[k++], "cboDisp", f, a.display + f / 2, f % 2 == 0 ? 4 : 0, 4,
                         K::Cbo, "Message Display", kDisplayEntries});
            // Each function has its own whole type byte, at a.type+f.
            t.push_back({fb_names[k++], "cboType", f, a.type + f, 0, 1, K::TypeCode, "Message Type",
                         kTypeEntries});
        }
    }
    // Alerts and settings.
    t.push_back({"alert-tone", "cboTone", -1, addr::kAlertTone, 0, 1, K::Tone, "Alert Tone",
                 {"Tone 1", "Tone 2", "Tone 3", "Tone 4", "Vibration"}});
    // menu_names and menu_captions are read in parallel by item index.
    static const char* menu_names[] = {"menu.set-alert-disable", "menu.pager-off-disable",
                                       "menu.auto-sleep-disable", "menu.set-alarm-disable",
                                       "menu.set-time-disable", "menu.set-scroll-disable",
                                       "menu.zoom-in-disable"};
    // Each caption must sit at the same position as its name in menu_names.
    static const char* menu_captions[] = {"Set Alert Disable", "Pager Off Disable",
                                          "Auto Sleep Disable", "Set Alarm Disable",
                                          "Set Time Disable", "Set Scroll Disable",
                                          "Zoom In Disable"};
    // Every menu row has the same address and width. Only the index tells the rows apart, and
    // decode_field uses it to select the item from read_menu_items.
    for (int i = 0; i < kMenuItems; ++i)
        t.push_back({menu_names[i], "chkMenu", i, addr::kMenuList, 0, kMenuItems, K::MenuItem,
                     menu_captions[i], {}});
    // The entry shown is computed by lockout_entry from the whole image, not from the bit and
    // width stored in this row.
    t.push_back({"sequential-lockout", "cboSLC", -1, addr::kLockout, 0, 4, K::Lockout,
                 "Sequential Lockout",
                 {"disable", "30 seconds", "60 seconds", "120 seconds", "175 seconds",
                  "240 seconds"}});
    // The entry is chosen by out_of_service_entry; bit 1 and width 3 are not used when decoding.
    t.push_back({"out-of-service", "cboORC", -1, addr::kOutOfService, 1, 3, K::OutOfService,
                 "Out-of Service", {"Disable", "1 min", "2 min", "5 min", "10 min"}});
    // Static because three rows hold views of these captions. The list steps down from 1.58V to
    // 1.00V.
    static const Entries volts{"1.58V", "1.53V", "1.48V", "1.43V", "1.39V", "1.34V", "1.29V",
                               "1.24V", "1.19V", "1.14V", "1.09V", "1.05V", "1.00V"};
    // The three gauge levels occupy consecutive bytes starting at kBatteryLow, and cboBatLev
    // elements 0-2 are in the same order.
    t.push_back({"battery-low", "cboBatLev", 0, kBatteryLow, 0, 1, K::Battery,
                 "Battery Gauge Level-Low", volts});
    t.push_back({"battery-med", "cboBatLev", 1, kBatteryLow + 1, 0, 1, K::Battery,
                 "Battery Gauge Level-Med", volts});
    t.push_back({"battery-high", "cboBatLev", 2, kBatteryLow + 2, 0, 1, K::Battery,
                 "Battery Gauge Level-High", volts});

    // Prompts: "prompt.0" is the power-up logo.
    static const std::vector<std::string> prompt_names = [] {
        std::vector<std::string> n;
        // The names are generated and kept static so the rows' views stay valid. Each row's
        // address and label come from the entry of prompts() at the same index.
        for (int i = 0; i < kPromptCount; ++i) n.push_back("prompt." + std::to_string(i));
        return n;
    }();
    // The width here is a byte count: one whole 20-byte prompt record.
    for (int i = 0; i < kPromptCount; ++i)
        t.push_back({prompt_names[i], "txtPrompt", i, prompts()[i].address, 0, kPromptRecordSize,
                     K::Prompt, prompts()[i].label, {}});

    // Personal and mail-drop stores.
    t.push_back({"personal.memory", "cboMem", kMailDrops, addr::kPersonalMemory, 0, 1,
                 K::PersonalMemory, "Memory",
                 {"3KB", "4KB", "5KB", "6KB", "7KB", "8KB", "9KB", "10KB", "11KB", "12KB", "13KB",
                  "14KB", "15KB"}});
    // Has no index. The personal memory row above uses cboMem element kMailDrops, which sits just
    // after the mail-drop elements 0 to kMailDrops-1.
    t.push_back({"personal.alert", "cboPersonal", -1, addr::kPersonalAlert, 0, 1,
                 K::PersonalAlert, "Personal: Alert Length",
                 {"2 sec", "8 sec", "16 sec", "32 sec", "continuos"}});
    static const std::vector<std::string> drop_names = [] {
        std::vector<std::string> n;
        for (int d = 0; d < kMailDrops; ++d) {
            // The drop's character is taken from the literal by drop number. For example, d=9
            // gives 'A', and the names "maildropA.memory", "maildropA.history" and
            // "maildropA.alert".
            const std::string base = std::string("maildrop") + "123456789ABCDE"[d];
            for (const char* s : {".memory", ".history", ".alert"}) n.push_back(base + s);
        }
        return n;
    }();
    // Each drop pushes its rows in the order memory, history, alert, matching 3*d, 3*d+1 and 3*d+2
    // in drop_names. Each kind has its own array, indexed by the drop number.
    for (int d = 0; d < kMailDrops; ++d) {
        t.push_back({drop_names[3 * d], "cboMem", d, addr::kMailDropMemory + d, 0, 1,
                     K::MailMemory, "M", {"0.5KB", "1.0KB", "1.5KB", "2.0KB", "2.5KB", "3.0KB"}});
        t.push_back({drop_names[3 * d + 1], "cboHis", d, addr::kMailDropHistory + d, 0, 1,
                     K::History, "H", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}});
        t.push_back({drop_names[3 * d + 2], "cboMailAler", d, addr::kMailDropAlert + d, 0, 1,
                     K::MailAlert, "A", {"Disable", "Beep", "1 sec", "16 sec"}});
    }

    // Uses cboType like the function-bit rows, with element 0 for capcode 5 and element 1 for
    // capcode 6, at two consecutive bytes.
    t.push_back({"capcode5.type", "cboType", 0, addr::kTypeCapcode56, 0, 1, K::TypeCode, "Type:",
                 kTypeEntries});
    t.push_back({"capcode6.type", "cboType", 1, addr::kTypeCapcode56 + 1, 0, 1, K::TypeCode,
                 "Type:", kTypeEntries});
    return t;
}

// Writes uppercase hexadecimal with no prefix or leading zeros, so 0x036 becomes "36".
std::string hex(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

// Language code -> entry of the language lists (logo font: 0 and 1 both show entry 0).
std::optional<int> language_entry(int code, bool logo) {
    // Some codes exist in only one list. Codes 1 and 2 appear only in the logo list, and code 3
    // (Russian) only in the prompt list, so decode_field shows "(code 3)" for a logo font of 3.
    switch (code) {
        case 0: return 0;
        case 1: return logo ? std::optional<int>(0) : std::nullopt;
        case 2: return logo ? std::optional<int>(1) : std::nullopt;
        case 3: return logo ? std::nullopt : std::optional<int>(4);
        case 5: return logo ? 2 : 1;
        case 6: return logo ? 3 : 2;
        case 8: return logo ? 4 : 3;
        default: return std::nullopt;
    }
}

}  // namespace

// Both tests must pass. capcode1.A.enable is Chk but uses chkFunEn, and prompt-language is Lng but
// uses cboLng, so neither is bound by the generic loop.
bool FieldDef::is_tagged() const {
    return (kind == K::Chk || kind == K::ChkN || kind == K::Cbo || kind == K::CboBaud ||
            kind == K::Lng) &&
           (control == "chkCtl" || control == "cboCtl" || control == "cboLogo");
}

const std::vector<FieldDef>& field_table() {
    // A function-local static, initialised once on first use and never modified afterwards.
    static const std::vector<FieldDef> table = build_table();
    return table;
}

const FieldDef* find_field(std::string_view name) {
    // A linear search that returns the first row with this name; nullptr when there is none.
    for (const auto& f : field_table())
        if (f.name == name) return &f;
    return nullptr;
}

const FieldDef* find_control(std::string_view control, int index) {
    // Returns the first row in table order whose control and index both match; nullptr when there
    // is none.
    for (const auto& f : field_table())
        if (f.control == control && f.index == index) return &f;
    return nullptr;
}

namespace {
// Only the five tag kinds have a tag name. Any other kind yields an empty string, so its tag ends
// in a bare comma.
std::string_view kind_name(FieldKind kind) {
    switch (kind) {
        case K::Chk: return "chk";
        case K::ChkN: return "chkN";
        case K::Cbo: return "cbo";
        case K::CboBaud: return "cboBaud";
        case K::Lng: return "Lng";
        default: return "";
    }
}

// Keeps empty pieces, and the pieces are views into s. For example, "a,,b" gives "a", "" and "b",
// and an empty input gives one empty piece.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = s.find(sep, start);
        // With npos as the length, substr takes the rest of the string for the last piece.
        out.push_back(s.substr(start, pos == std::string_view::npos ? pos : pos - start));
        if (pos == std::string_view::npos) break;
        start = pos + 1;
    }
    return out;
}

std::optional<int> parse_int(std::string_view s, int base) {
    // Accepts unsigned digits only. A sign, a space or a letter outside the base returns nothing,
    // and hex letters may be either case.
    if (s.empty() || s.size() > 8) return std::nullopt;
    int v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else return std::nullopt;
        v = v * base + d;
    }
    return v;
}
}  // namespace

std::string to_tag(const FieldDef& field) {
    // For example, the baud row gives "&H375,4,2,cboBaud": the address in hex, then decimal bit,
    // width and kind.
    return "&H" + hex(field.address) + "," + std::to_string(field.bit) + "," +
           std::to_string(field.width) + "," + std::string(kind_name(field.kind));
}

std::string to_tag(const FieldTag& tag) {
    // A prompt tag has only the address and the font flag. For example, address 0x100 with flag 1
    // gives "&H100,1".
    if (tag.is_prompt()) return "&H" + hex(tag.address) + "," + std::to_string(tag.font_flag);
    return "&H" + hex(tag.address) + "," + std::to_string(tag.bit) + "," +
           std::to_string(tag.width) + "," + tag.kind;
}

std::optional<FieldTag> parse_tag(std::string_view text) {
    auto parts = split(text, ',');
    // A layout suffix starts with '#'; it is not part of the field descriptor.
    while (!parts.empty() && !parts.back().empty() && parts.back().front() == '#') parts.pop_back();
    // The "&H" prefix is case-sensitive.
    if (parts.size() < 2 || parts[0].substr(0, 2) != "&H") return std::nullopt;
    const auto address = parse_int(parts[0].substr(2), 16);
    if (!address || *address > kImageUpperBound) return std::nullopt;
    FieldTag tag;
    tag.address = *address;
    // Two fields mean a prompt tag, and its flag may only be 0 or 1.
    if (parts.size() == 2) {
        const auto flag = parse_int(parts[1], 10);
        if (!flag || *flag > 1) return std::nullopt;
        tag.font_flag = *flag;
        return tag;
    }
    if (parts.size() != 4) return std::nullopt;
    const auto bit = parse_int(parts[1], 10);
    const auto width = parse_int(parts[2], 10);
    // bit+width may not exceed 8, so the field stays within one byte. For example, bit 6 with
    // width 2 is accepted, but bit 7 with width 2 is rejected.
    if (!bit || !width || *width < 1 || *bit + *width > 8) return std::nullopt;
    const std::string_view kind = parts[3];
    // Only the kinds that kind_name writes are accepted, so any tag that to_tag produces for a
    // tagged row parses back.
    if (kind != "chk" && kind != "chkN" && kind != "cbo" && kind != "cboBaud" && kind != "Lng")
        return std::nullopt;
    tag.bit = *bit;
    tag.width = *width;
    tag.kind = std::string(kind);
    return tag;
}

int read_bit_field(const PagerImage& image, const FieldDef& field) {
    return read_field(image, field.address, field.bit, field.width);
}

std::string decode_field(const PagerImage& image, const FieldDef& field) {
    auto entry_or_number = [&](int entry, int raw) -> std::string {
        if (entry >= 0 && entry < static_cast<int>(field.entries.size()))
            return std::string(field.entries[entry]);
        return "(code " + std::to_string(raw) + ")";
    };
    // A list whose entry may not exist for the stored byte.
    auto listed = [&](std::optional<int> entry) {
        // When no entry exists, the fallback number is the whole byte at the row's address.
        return entry_or_number(entry ? *entry : -1, image[field.address]);
    };
    switch (field.kind) {
        case K::Chk: return read_bit_field(image, field) == 1 ? "on" : "off";
        // ChkN is inverted, so a stored 0 shows "on".
        case K::ChkN: return read_bit_field(image, field) == 0 ? "on" : "off";
        case K::Cbo: {
            const int v = read_bit_field(image, field);
            return entry_or_number(v, v);
        }
        case K::CboBaud: {
            const int v = read_bit_field(image, field);
            // Baud entries start at value 1: 1 shows "2400 bps", 3 shows "1200 bps", and 0 falls
            // through to "(code 0)".
            return entry_or_number(v - 1, v);
        }
        case K::Lng: {
            const int v = read_bit_field(image, field);
            // The control name picks the list: the logo font decodes with the logo list and its
            // shifted indexes, and any other Lng row uses the prompt list.
            const auto e = language_entry(v, field.control == "cboLogo");
            return entry_or_number(e ? *e : -1, v);
        }
        case K::TypeCode: {
            const int v = image[field.address];
            return entry_or_number(type_entry_of_code(static_cast<std::uint8_t>(v)), v);
        }
        // The slot comes from the row's index, not from its address.
        case K::Capcode: return format_capcode(read_capcode_value(image, field.index));
        case K::Digits: {
            // Both Digits rows are told apart only by their address: the frequency, or else the
            // access code.
            if (field.address == addr::kFrequency) return stored_frequency_text(image);
            return access_code_text(image);
        }
        case K::Byte: return std::to_string(image[field.address]);
        case K::Word24: return hex_word(image, field.address);
        case K::Band: {
            const auto b = band_of_image(image);
            // The band is derived from the image, so one that band_of_image cannot recognise shows
            // "(unknown)".
            return b ? std::string(field.entries[*b]) : "(unknown)";
        }
        case K::Tone: return std::string(field.entries[tone_entry(image[field.address])]);
        // The row's index selects this item from the full list decoded from the image.
        case K::MenuItem: return read_menu_items(image)[field.index] ? "on" : "off";
        case K::Lockout: return std::string(field.entries[lockout_entry(image)]);
        case K::OutOfService: return std::string(field.entries[out_of_service_entry(image)]);
        case K::Battery: return listed(battery_entry(image[field.address]));
        case K::Prompt: return prompt_display_text(image, field.address);
        case K::PersonalMemory: return listed(personal_memory_entry(image));
        case K::MailMemory: return listed(mail_memory_entry(image, field.index));
        case K::History: return listed(history_entry(image, field.index));
        case K::PersonalAlert: return listed(personal_alert_entry(image));
        case K::MailAlert: return listed(mail_alert_entry(image, field.index));
    }
    // Reached only for a kind that the switch does not list.
    return {};
}

}  // namespace qrv47
