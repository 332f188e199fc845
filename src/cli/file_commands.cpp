// The commands on table files alone: new, show, get, set, diff of two files; and the ones
// that need no file at all: help and fields.
#include <algorithm>
#include <cctype>
#include <iostream>
#include <map>

#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "cli/field_dump.h"
#include "cli/field_names.h"
#include "cli/help_text.h"
#include "cli/image_diff.h"
#include "cli/replace_question.h"
#include "editor/field_edit.h"
#include "image/capcode_clash.h"

namespace qrv47::cli {

namespace {

int unknown_field(const std::string& name, const std::vector<std::string>& names) {
    std::cerr << "qrv47ctl: " << terminal_safe(no_such_field(name, names)) << "\n"
              << "try 'qrv47ctl fields'\n";
    return kUsage;
}

bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string joined(const std::vector<std::string>& messages) {
    std::string s;
    for (const std::string& m : messages) s += (s.empty() ? "" : "; ") + one_line(m);
    return s;
}

}  // namespace

// The window's own "This file is not exit!" does not say which file: the name goes above it.
bool open_named(editor::Editor& ed, CliOperator& op, const std::string& path) {
    op.set_subject(path);
    const bool opened = open_table(ed, path);
    op.set_subject("");
    return opened;
}

void warn_of_duplicate_capcodes(const PagerImage& image) {
    // Saved all the same, as the window would write it after its question.
    if (const auto clash = duplicate_enabled_capcodes(image))
        std::cerr << "qrv47ctl: warning: capcode" << clash->other + 1 << ": "
                  << duplicate_capcode_text(*clash) << "; the pager would take one address twice\n";
}

int save_edited(editor::Editor& ed, CliOperator& op, const std::string& file) {
    warn_of_duplicate_capcodes(ed.image);
    op.set_subject(file);
    const int problems = op.problems();
    ed.file_save();
    return op.problems() > problems ? kFailed : kOk;
}

int cmd_new(const Args& a, CliOperator& op) {
    const std::string& file = a.operands[0];
    op.set_subject(file);
    // Only a table is replaced (after the save's own question): never a note, a log or a FIFO.
    if (refused_output(file, station::OutputKind::Table, op)) return kFailed;
    auto ed = start_editor(op);
    return save_table_as(*ed, file) ? kOk : kFailed;
}

int cmd_show(const Args& a, CliOperator& op) {
    auto ed = start_editor(op);
    if (!open_named(*ed, op, a.operands[0])) return kFailed;
    const auto values = dump_fields(*ed);
    std::cout << (a.json ? to_json(values) : to_text(values));
    return kOk;
}

int cmd_get(const Args& a, CliOperator& op) {
    // Everything show prints can be asked for, the summaries included; names ignore case.
    auto ed = start_editor(op);
    const auto dump = dump_fields(*ed);
    std::vector<std::string> names;
    for (const auto& nv : dump) names.push_back(nv.first);
    std::vector<std::size_t> wanted;
    for (std::size_t i = 1; i < a.operands.size(); ++i) {
        const std::string& name = a.operands[i];
        std::size_t k = 0;
        while (k < names.size() && !same_name(names[k], name)) ++k;
        if (k == names.size()) return unknown_field(name, names);
        wanted.push_back(k);
    }
    if (!open_named(*ed, op, a.operands[0])) return kFailed;
    const auto values = dump_fields(*ed);
    std::string out;
    // One value a line, whatever a value holds.
    for (std::size_t k : wanted) out += terminal_safe(values[k].second) + "\n";
    std::cout << out;
    return kOk;
}

int cmd_set(const Args& a, CliOperator& op) {
    const std::string& file = a.operands[0];
    std::vector<editor::FieldEdit> edits;
    for (std::size_t i = 1; i < a.operands.size(); ++i) {
        const std::string& word = a.operands[i];
        const auto eq = word.find('=');
        if (eq == std::string::npos) {
            std::cerr << usage_error_text("not NAME=VALUE: " + word, "set");
            return kUsage;
        }
        const FieldDef* f = lookup_field(word.substr(0, eq));
        if (!f) return unknown_field(word.substr(0, eq), field_names());
        edits.push_back({f, word.substr(eq + 1)});
    }

    auto ed = start_editor(op);
    // From load to save: a second set on the same file waits, so neither edit is lost.
    ed->hold_table_lock(true);
    if (!open_named(*ed, op, file)) return kFailed;
    // The window's messages are reported here, under the field they concern.
    op.set_echo(false);
    for (const editor::FieldEdit& e : editor::in_safe_order(*ed, std::move(edits))) {
        const editor::EditOutcome outcome = editor::edit_field(*ed, *e.field, e.value);
        if (!outcome.applied()) {
            op.set_echo(true);
            std::cerr << "qrv47ctl: " << e.field->name << ": " << one_line(outcome.explanation())
                      << " \u2014 " << terminal_safe(file) << " not changed\n";
            return kFailed;
        }
        if (!outcome.messages.empty())
            std::cerr << "qrv47ctl: warning: " << e.field->name << ": " << joined(outcome.messages)
                      << "\n";
    }
    op.set_echo(true);
    return save_edited(*ed, op, file);
}

int print_diff(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::cout << line << "\n";
    return lines.empty() ? kOk : kFailed;
}

int cmd_diff(const Args& a, CliOperator& op) {
    if (a.pager) return cmd_diff_pager(a, op);
    auto ed_a = start_editor(op);
    auto ed_b = start_editor(op);
    if (!open_named(*ed_a, op, a.operands[0]) || !open_named(*ed_b, op, a.operands[1]))
        return kUsage;
    return print_diff(diff_lines(snapshot(*ed_a), snapshot(*ed_b)));
}

int cmd_help(const Args& a) {
    if (a.operands.empty()) {
        std::cout << overview_text();
        return kOk;
    }
    const std::string& verb = a.operands[0];
    if (!is_verb(verb)) {
        std::string error = "no verb named " + verb;
        const std::string near = nearest_name(verb, verbs());
        if (!near.empty()) error += "; did you mean " + near + "?";
        std::cerr << usage_error_text(error, "");
        return kUsage;
    }
    std::cout << verb_text(verb);
    return kOk;
}

int cmd_fields(const Args& a) {
    const std::string pattern = a.operands.empty() ? std::string() : a.operands[0];
    const std::vector<std::string> lines = field_descriptions(pattern);
    if (lines.empty()) {
        std::cerr << "qrv47ctl: " << no_such_field(pattern, field_names()) << "\n";
        return kFailed;
    }
    for (const std::string& line : lines) std::cout << line << "\n";
    return kOk;
}

}  // namespace qrv47::cli
