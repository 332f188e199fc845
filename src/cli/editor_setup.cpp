#include "cli/editor_setup.h"

#include <unistd.h>

#include <climits>

namespace qrv47::cli {

std::string program_folder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::unique_ptr<editor::Editor> start_editor(CliOperator& op, LinkType link) {
    auto ed = std::make_unique<editor::Editor>(op, editor::Editor::Config{link, program_folder()});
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
