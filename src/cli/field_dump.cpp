/*
 * Turns a loaded editor into named text values: field_value reads each field as the window shows
 * it, field_values walks the field table in order, and dump_fields appends summaries read from
 * display labels. to_text and to_json render that same list as lines or as a JSON object.
 */
#include "cli/field_dump.h"

#include <cstdio>

#include "cli/cli_operator.h"
#include "editor/config_text.h"
#include "image/default_tables.h"
#include "image/field_table.h"
#include "image/function_bits.h"
#include "image/mail_drop.h"
#include "image/pc_text.h"
#include "image/prompt_record.h"
#include "station/output_text.h"

namespace qrv47::cli {

std::string field_value(const editor::Editor& ed, const FieldDef& f) {
    // As the window shows it (the configuration text reads it the same way); a Latin text in
    // quotes, as set takes it.
    const std::string shown = editor::shown_value(ed, f);
    // Prompts are quoted except when Russian is selected and the index is above 0, so the prompt
    // at index 0 is quoted in either language.
    const bool russian = ed.cboLng.selected == static_cast<int>(Language::Russian);
    if (f.kind == FieldKind::Prompt && !(russian && f.index > 0)) return "\"" + shown + "\"";
    return shown;
}

std::vector<NamedValue> field_values(const editor::Editor& ed) {
    std::vector<NamedValue> out;
    for (const FieldDef& f : field_table())
        out.emplace_back(std::string(f.name), field_value(ed, f));
    return out;
}

std::vector<NamedValue> dump_fields(const editor::Editor& ed) {
    std::vector<NamedValue> out = field_values(ed);
    out.emplace_back("channel-spacing", ed.lblCHANNEL[0].text);
    out.emplace_back("multiplier", ed.lblMUTL.text);
    for (int column = 0; column <= kMailDrops; ++column) {
        // Column 0 is the PG summary; later columns take one character of the string, so column 1
        // gives M1 and column 10 gives MA.
        const std::string name =
            column == 0 ? "PG" : std::string("M") + "123456789ABCDE"[column - 1];
        out.emplace_back("summary." + name, "Memory(KB):" + ed.lblMemory[column].text +
                                                " History:" + ed.lblHistory[column].text +
                                                " Alert Length:" + ed.lblLength[column].text);
    }
    for (int capcode = 1; capcode <= 4; ++capcode) {
        // The function-bit labels are indexed by the capcode's group, not by the capcode itself.
        const int g = group_of_capcode(capcode);
        out.emplace_back("capcode" + std::to_string(capcode) + ".functions",
                         "En:" + ed.tlblFunEn[g].text + " Priority:" + ed.tlblPri[g].text +
                             " Disp:" + ed.tlblDisp[g].text + " Type:" + ed.tlblType[g].text);
    }
    return out;
}

std::string to_text(const std::vector<NamedValue>& values) {
    std::string s;
    for (const auto& [name, value] : values) s += name + " = " + terminal_safe(value) + "\n";
    return s;
}

std::string json_string(const std::string& v) {
    return station::json_string(v);
}

std::string to_json(const std::vector<NamedValue>& values) {
    std::string s = "{\n";
    for (std::size_t i = 0; i < values.size(); ++i) {
        s += "  " + json_string(values[i].first) + ": " + json_string(values[i].second);
        // A comma follows every entry but the last, so two values give one comma and an empty list
        // gives only the braces.
        s += i + 1 < values.size() ? ",\n" : "\n";
    }
    return s + "}\n";
}

}  // namespace qrv47::cli
