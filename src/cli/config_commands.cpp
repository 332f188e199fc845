// export and apply: a table as a configuration text people review, and that text made into a
// table again (src/editor/config_text does the work; this prints and saves).
#include <iostream>

#include "cli/commands.h"
#include "cli/editor_setup.h"
#include "cli/field_names.h"
#include "cli/replace_question.h"
#include "editor/config_text.h"
#include "tablefile/table_file.h"

namespace qrv47::cli {

namespace {

// "qrv47ctl: job.txt:12: capcode2: Please insert ... — site.tbl not changed".
int refused_line(const std::string& text_file, const editor::ConfigProblem& p,
                 const std::string& table) {
    const std::string what =
        p.unknown_name.empty() ? p.message : no_such_field(p.unknown_name, field_names());
    std::cerr << "qrv47ctl: " << terminal_safe(text_file) << ":" << p.line << ": " << one_line(what)
              << " \u2014 " << terminal_safe(table) << " not changed\n";
    return kFailed;
}

}  // namespace

int cmd_export(const Args& a, CliOperator& op) {
    const std::string& table = a.operands[0];
    auto ed = start_editor(op);
    // Never over the table itself or any file that is not an earlier export.
    if (!a.output.empty() && !may_write(a.output, station::OutputKind::ConfigText, op))
        return kFailed;
    // Opened as the window opens it, for what it says about the file; but the text holds the
    // file's bytes as they are, also where a load would change some (a table this program did
    // not make), so that applied to a new table it gives this one again.
    if (!open_named(*ed, op, table)) return kFailed;
    const TableRead file = read_table_file(table);
    if (file.outcome != TableRead::Ok) {
        std::cerr << "qrv47ctl: " << terminal_safe(table) << " could not be read again"
                  << (file.error.empty() ? "" : ": " + one_line(file.error)) << "\n";
        return kFailed;
    }
    const editor::ExportResult out = editor::export_config_text(file.image);
    if (!out.error.empty()) {
        // Never a text that would not give the table back.
        std::cerr << "qrv47ctl: " << terminal_safe(table) << ": " << one_line(out.error)
                  << "; nothing written\n";
        return kFailed;
    }
    if (a.output.empty()) {
        std::cout << out.text << std::flush;
        return std::cout ? kOk : kFailed;
    }
    if (const Status s = editor::save_config_file(a.output, out.text); !s) {
        std::cerr << "qrv47ctl: " << one_line(s.message()) << "\n";
        return kFailed;
    }
    return kOk;
}

int cmd_apply(const Args& a, CliOperator& op) {
    const std::string& text_file = a.operands[0];
    const std::string& table = a.operands[1];
    std::string text;
    if (const Status s = editor::read_config_file(text_file, text); !s) {
        std::cerr << "qrv47ctl: " << one_line(s.message()) << "\n";
        return kFailed;
    }
    // Every line is read before the table is touched.
    const editor::ParsedConfig parsed = editor::parse_config_text(text);
    if (parsed.problem) return refused_line(text_file, *parsed.problem, table);

    auto ed = start_editor(op);
    // A table that does not exist yet starts as `new` makes it.
    const bool fresh = !file_exists(table);
    // From load to save: a set or another apply on the same file waits, so no edit is lost.
    ed->hold_table_lock(true);
    if (!fresh && !open_named(*ed, op, table)) return kFailed;
    // The window's messages are reported here, under the line they concern.
    op.set_echo(false);
    const editor::ApplyResult result = editor::apply_config(*ed, parsed.lines);
    op.set_echo(true);
    if (!result.ok()) return refused_line(text_file, *result.problem, table);
    for (const editor::ConfigWarning& w : result.warnings) {
        std::string said;
        for (const std::string& m : w.messages) said += (said.empty() ? "" : "; ") + one_line(m);
        std::cerr << "qrv47ctl: warning: " << terminal_safe(text_file) << ":" << w.line << ": "
                  << w.field << ": " << said << "\n";
    }
    if (!fresh) return save_edited(*ed, op, table);
    warn_of_duplicate_capcodes(ed->image);
    op.set_subject(table);
    return save_table_as(*ed, table) ? kOk : kFailed;
}

}  // namespace qrv47::cli
