#include "cli/editor_setup.h"

#include "station/program_folder.h"

namespace qrv47::cli {

std::unique_ptr<editor::Editor> start_editor(CliOperator& op, LinkType link) {
    // The window's program folder, looked up but never created: every command names the files
    // it reads and writes, so the folder is only where the editor starts.  Without a home
    // there is none, and nothing needs one.
    std::string folder;
    if (!station::program_folder(folder)) folder.clear();
    auto ed = std::make_unique<editor::Editor>(op, editor::Editor::Config{link, folder});
    ed->start_up();
    return ed;
}

// The editor names the file it took as its current file; anything else means it refused.
bool open_table(editor::Editor& ed, const std::string& path) {
    ed.state.current_file.clear();
    ed.open_path(path);
    return ed.state.current_file == path;
}

bool save_table_as(editor::Editor& ed, const std::string& path) {
    ed.state.current_file.clear();
    ed.save_as_path(path);
    return ed.state.current_file == path;
}

}  // namespace qrv47::cli
