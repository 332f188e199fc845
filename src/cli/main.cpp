// qrv47ctl: the pager tool's editor and table files from a shell.
#include <unistd.h>

#include <climits>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_operator.h"
#include "cli/field_dump.h"
#include "editor/editor.h"

namespace {

using qrv47::cli::CliOperator;
using qrv47::editor::Editor;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

const char* const kUsageText =
    "usage: qrv47ctl COMMAND [OPTIONS]\n"
    "  new FILE              write the default image to a table file\n"
    "  show FILE [--json]    every field of a table file, decoded, by machine name\n"
    "options: --yes | --no   answer every question (default: ask on a terminal, else No)\n";

std::string program_folder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<std::size_t>(n));
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

struct Args {
    std::string command;
    std::vector<std::string> operands;
    std::optional<bool> answer;
    bool json = false;
};

std::optional<Args> parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string s = argv[i];
        if (s == "--yes") a.answer = true;
        else if (s == "--no") a.answer = false;
        else if (s == "--json") a.json = true;
        else if (s == "-h" || s == "--help") return std::nullopt;
        else if (s.size() > 1 && s[0] == '-') {
            std::cerr << "qrv47ctl: unknown option " << s << "\n";
            return std::nullopt;
        } else if (a.command.empty()) a.command = s;
        else a.operands.push_back(s);
    }
    if (a.command.empty()) return std::nullopt;
    return a;
}

// Each command starts the session a technician has in the window: defaults built, first band
// selected.
int cmd_new(CliOperator& op, const Args& a) {
    if (a.operands.size() != 1) return kUsage;
    Editor ed(op, {qrv47::editor::LinkType::Lpt, program_folder()});
    ed.start_up();
    ed.save_as_path(a.operands[0]);
    return ed.state.current_file == a.operands[0] ? kOk : kFailed;
}

int cmd_show(CliOperator& op, const Args& a) {
    if (a.operands.size() != 1) return kUsage;
    Editor ed(op, {qrv47::editor::LinkType::Lpt, program_folder()});
    ed.start_up();
    ed.open_path(a.operands[0]);
    if (ed.state.current_file != a.operands[0]) return kFailed;
    const auto values = qrv47::cli::dump_fields(ed);
    std::cout << (a.json ? qrv47::cli::to_json(values) : qrv47::cli::to_text(values));
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    const auto args = parse(argc, argv);
    if (!args) {
        std::cerr << kUsageText;
        return kUsage;
    }
    CliOperator op(args->answer);
    int rc = kUsage;
    if (args->command == "new") rc = cmd_new(op, *args);
    else if (args->command == "show") rc = cmd_show(op, *args);
    else std::cerr << "qrv47ctl: unknown command " << args->command << "\n";
    if (rc == kUsage) std::cerr << kUsageText;
    return rc;
}
