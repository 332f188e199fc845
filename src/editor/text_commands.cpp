// File>Export as Text... and File>Import Text...: the window's side of the configuration text,
// the same reader and writer as qrv47ctl export and apply.
#include "editor/config_text.h"
#include "editor/editor.h"

namespace qrv47::editor {

namespace {

FileDialogRequest text_request(const std::string& folder) {
    FileDialogRequest request;
    request.initial_folder = folder;
    request.filter_name = "Configuration text (*.txt)";
    request.pattern = "*.txt";
    return request;
}

}  // namespace

void Editor::file_export_text() {
    // What the boxes show is exported: the entry being typed is committed first.
    if (busy() || !commit_entry()) return;
    if (const auto chosen = op_.choose_save_file(text_request(state.program_folder)))
        export_text_to(*chosen);
}

void Editor::file_import_text() {
    if (busy() || !commit_entry()) return;
    if (const auto chosen = op_.choose_open_file(text_request(state.program_folder)))
        import_text_from(*chosen);
}

bool Editor::export_text_to(const std::string& path) {
    const ExportResult out = export_config_text(image);
    if (!out.error.empty()) {
        op_.message("The configuration was not exported: " + out.error, Icon::Error);
        return false;
    }
    if (check_output_path)
        if (const Status s = check_output_path(path, Output::ConfigText); !s) {
            op_.message("The configuration was not exported: " + s.message(), Icon::Error);
            return false;
        }
    if (const Status s = save_config_file(path, out.text); !s) {
        op_.message("The configuration was not exported: " + s.message(), Icon::Error);
        return false;
    }
    return true;
}

bool Editor::import_text_from(const std::string& path) {
    std::string text;
    if (const Status s = read_config_file(path, text); !s) {
        op_.message(s.message(), Icon::Error);
        return false;
    }
    const ParsedConfig parsed = parse_config_text(text);
    PagerImage edited = image;
    const ApplyResult result = parsed.problem ? ApplyResult{parsed.problem, {}}
                                              : apply_config_to_image(edited, parsed.lines);
    if (!result.ok()) {
        op_.message("Line " + std::to_string(result.problem->line) + " of " + path + ": " +
                        result.problem->message + "\r\nNothing was imported.",
                    Icon::Warning);
        return false;
    }
    // Shown as after a load; the file is not saved until File>Save.
    image = edited;
    apply_loaded_band();
    init_ctl();
    // What the text gave, also where showing it would change bytes of a table this program
    // did not make.
    image = edited;
    if (!result.warnings.empty()) {
        std::string said;
        for (const ConfigWarning& w : result.warnings)
            for (const std::string& m : w.messages)
                said += "\r\nLine " + std::to_string(w.line) + ", " + w.field + ": " + m;
        op_.message("Imported from " + path + ", with these messages:" + said, Icon::Warning);
    }
    return true;
}

}  // namespace qrv47::editor
