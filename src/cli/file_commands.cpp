// The commands on table files alone: new, show, get, set, diff of two files.
#include <iostream>
#include <map>

#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "cli/field_dump.h"
#include "cli/image_diff.h"
#include "editor/field_edit.h"

namespace qrv47::cli {

int cmd_new(const Args& a, CliOperator& op) {
    auto ed = start_editor(op);
    return save_table_as(*ed, a.operands[0]) ? kOk : kFailed;
}

int cmd_show(const Args& a, CliOperator& op) {
    auto ed = start_editor(op);
    if (!open_table(*ed, a.operands[0])) return kFailed;
    const auto values = dump_fields(*ed);
    std::cout << (a.json ? to_json(values) : to_text(values));
    return kOk;
}

int cmd_get(const Args& a, CliOperator& op) {
    auto ed = start_editor(op);
    if (!open_table(*ed, a.operands[0])) return kFailed;
    // Everything show prints can be asked for, the summaries included.
    std::map<std::string, std::string> values;
    for (auto& [name, value] : dump_fields(*ed)) values.emplace(name, value);
    std::string out;
    for (std::size_t i = 1; i < a.operands.size(); ++i) {
        const auto it = values.find(a.operands[i]);
        if (it == values.end()) {
            std::cerr << "qrv47ctl: no field named " << a.operands[i] << "\n";
            return kUsage;
        }
        out += it->second + "\n";
    }
    std::cout << out;
    return kOk;
}

int cmd_set(const Args& a, CliOperator& op) {
    struct Edit {
        const FieldDef* field;
        std::string value;
    };
    std::vector<Edit> edits;
    for (std::size_t i = 1; i < a.operands.size(); ++i) {
        const std::string& word = a.operands[i];
        const auto eq = word.find('=');
        const FieldDef* f = eq == std::string::npos ? nullptr : find_field(word.substr(0, eq));
        if (!f) {
            std::cerr << "qrv47ctl: "
                      << (eq == std::string::npos ? "not NAME=VALUE: " : "no field named ")
                      << word.substr(0, eq) << "\n";
            return kUsage;
        }
        edits.push_back({f, word.substr(eq + 1)});
    }

    auto ed = start_editor(op);
    if (!open_table(*ed, a.operands[0])) return kFailed;
    for (const Edit& e : edits) {
        const int problems = op.problems();
        const editor::EditOutcome outcome = editor::edit_field(*ed, *e.field, e.value);
        // The window said something about the edit; the file stays as it was.
        if (op.problems() > problems) return kFailed;
        if (!outcome.applied()) {
            std::cerr << "qrv47ctl: " << e.field->name << ": " << outcome.explanation() << "\n";
            return kFailed;
        }
    }
    const int problems = op.problems();
    ed->file_save();
    return op.problems() > problems ? kFailed : kOk;
}

int print_diff(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::cout << line << "\n";
    return lines.empty() ? kOk : kFailed;
}

int cmd_diff(const Args& a, CliOperator& op) {
    if (a.pager) return cmd_diff_pager(a, op);
    auto ed_a = start_editor(op);
    auto ed_b = start_editor(op);
    if (!open_table(*ed_a, a.operands[0]) || !open_table(*ed_b, a.operands[1])) return kUsage;
    return print_diff(diff_lines(snapshot(*ed_a), snapshot(*ed_b)));
}

}  // namespace qrv47::cli
